// The record pattern of each table window, in the order of TABLE_DIRECTORY.
#pragma once

#include <array>
#include <string_view>

#include "game/table_directory.h"
#include "randomizers/classes.h"
#include "randomizers/consumables.h"
#include "randomizers/drops.h"
#include "randomizers/equipment.h"
#include "randomizers/magic.h"
#include "randomizers/monsters.h"
#include "randomizers/shops.h"

inline constexpr std::array<std::string_view, TABLE_DIRECTORY.size()> TABLE_PATTERNS{{
    weapon_pattern,
    shield_pattern,
    accessory_pattern,
    offense_magic_pattern,
    defense_magic_pattern,
    field_magic_pattern,
    class_base_pattern,
    class_levelup_pattern,
    class_salary_pattern,
    class_capacity_pattern,
    monster_pattern,
    weapon_shop_pattern,
    item_shop_pattern,
    magic_shop_pattern,
    loot_space_pattern,
    monster_drop_pattern,
    consumable_pattern,
    gift_pattern,
}};
