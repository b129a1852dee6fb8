// Where the game keeps its tables inside GAME.PAC: fixed byte offsets and the
// length of the window each randomizer scans. Listed in scan order.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct TableWindow {
    std::string_view name;
    std::int64_t offset;
    std::int64_t length;
};

inline constexpr std::int64_t WEAPON_TABLE = 186436616;
inline constexpr std::int64_t SHIELD_TABLE = 186446720;
inline constexpr std::int64_t ACCESSORY_TABLE = 186451424;
inline constexpr std::int64_t OFFENSE_MAGIC_TABLE = 186487900;
inline constexpr std::int64_t DEFENSE_MAGIC_TABLE = 186488588;
inline constexpr std::int64_t FIELD_MAGIC_TABLE = 186489188;
inline constexpr std::int64_t CLASS_BASE_STATS_TABLE = 186502316;
inline constexpr std::int64_t CLASS_LEVELUP_TABLE = 186502668;
inline constexpr std::int64_t CLASS_SALARY_TABLE = 186503692;
inline constexpr std::int64_t CLASS_CAPACITY_TABLE = 186503340;
inline constexpr std::int64_t MONSTER_TABLE = 186513544;
inline constexpr std::int64_t WEAPON_SHOP_TABLE = 186423364;
inline constexpr std::int64_t ITEM_SHOP_TABLE = 186423536;
inline constexpr std::int64_t MAGIC_SHOP_TABLE = 186423700;
inline constexpr std::int64_t LOOT_SPACE_TABLE = 186418380;
inline constexpr std::int64_t MONSTER_DROP_TABLE = 186518744;
inline constexpr std::int64_t CONSUMABLE_TABLE = 186460032;
inline constexpr std::int64_t GIFT_TABLE = 186462240;

inline constexpr std::array<TableWindow, 18> TABLE_DIRECTORY{{
    {"weapon stats", WEAPON_TABLE, 2740},
    {"shield stats", SHIELD_TABLE, 1708},
    {"accessory stats", ACCESSORY_TABLE, 1562},
    {"offense magic", OFFENSE_MAGIC_TABLE, 676},
    {"defense magic", DEFENSE_MAGIC_TABLE, 592},
    {"field magic", FIELD_MAGIC_TABLE, 1152},
    {"class base stats", CLASS_BASE_STATS_TABLE, 352},
    {"class level-up bonuses", CLASS_LEVELUP_TABLE, 672},
    {"class salaries", CLASS_SALARY_TABLE, 352},
    {"class capacities", CLASS_CAPACITY_TABLE, 176},
    {"monster stats", MONSTER_TABLE, 5196},
    {"weapon shops", WEAPON_SHOP_TABLE, 112},
    {"item shops", ITEM_SHOP_TABLE, 118},
    {"magic shops", MAGIC_SHOP_TABLE, 190},
    {"loot spaces", LOOT_SPACE_TABLE, 4940},
    {"monster drops", MONSTER_DROP_TABLE, 1644},
    {"consumables", CONSUMABLE_TABLE, 2012},
    {"gifts", GIFT_TABLE, 2808},
}};

// Window length of the table at `offset`; every table has one entry.
constexpr std::int64_t table_window_length(std::int64_t offset) {
    for (const TableWindow& table : TABLE_DIRECTORY)
        if (table.offset == offset) return table.length;
    return 0;
}

// The archive must reach this far for a run with every area on.
inline constexpr std::int64_t ARCHIVE_END_OF_TABLES = MONSTER_DROP_TABLE + 1644;
