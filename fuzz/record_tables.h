// The record pattern of each table window, in the order of TABLE_DIRECTORY.
#pragma once

#include <array>
#include <string_view>

#include "data/table_directory.h"
#include "randomizers/classes.h"
#include "randomizers/consumables.h"
#include "randomizers/drops.h"
#include "randomizers/equipment.h"
#include "randomizers/magic.h"
#include "randomizers/monsters.h"
#include "randomizers/shops.h"

inline constexpr std::array<std::string_view, TABLE_DIRECTORY.size()> TABLE_PATTERNS{{
    weapon_regex,
    shield_regex,
    misc_regex,
    offensemagic_regex,
    defensemagic_regex,
    fieldmagic_regex,
    class_base_regex,
    class_lvbonus_regex,
    class_salary_regex,
    class_capacity_regex,
    monster_base_regex,
    shop_equips_regex,
    shop_consume_regex,
    shop_magic_regex,
    drop_spaces_regex,
    drop_monsters_regex,
    consume_regex,
    gift_regex,
}};
