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

// The fuzzers use one index for both this array and TABLE_DIRECTORY, so a new table needs its
// pattern at the same position. The compiler rejects surplus entries, but it notices neither a
// swapped order nor a missing entry, which becomes an empty view.
inline constexpr std::array<std::string_view, TABLE_DIRECTORY.size()> TABLE_PATTERNS{{
    WEAPON_PATTERN,
    SHIELD_PATTERN,
    ACCESSORY_PATTERN,
    OFFENSE_MAGIC_PATTERN,
    DEFENSE_MAGIC_PATTERN,
    FIELD_MAGIC_PATTERN,
    CLASS_BASE_PATTERN,
    CLASS_LEVELUP_PATTERN,
    CLASS_SALARY_PATTERN,
    CLASS_CAPACITY_PATTERN,
    MONSTER_PATTERN,
    WEAPON_SHOP_PATTERN,
    ITEM_SHOP_PATTERN,
    MAGIC_SHOP_PATTERN,
    LOOT_SPACE_PATTERN,
    MONSTER_DROP_PATTERN,
    CONSUMABLE_PATTERN,
    GIFT_PATTERN,
}};
