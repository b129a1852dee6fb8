// Where the game keeps its tables inside GAME.PAC: fixed byte offsets and the
// length of the window each randomizer scans. Listed in scan order.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// A window is the byte range from offset up to, but not including, offset + length: the weapon
// shops run from 186423364 to 186423476.
struct TableWindow {
    std::string_view name;
    std::int64_t offset;
    std::int64_t length;
};

inline constexpr std::int64_t TABLE_STATS_WEAPONS = 186436616;
inline constexpr std::int64_t TABLE_STATS_SHIELDS = 186446720;
inline constexpr std::int64_t TABLE_STATS_MISC = 186451424;
inline constexpr std::int64_t TABLE_STATS_MAGIC_ATTACK = 186487900;
inline constexpr std::int64_t TABLE_STATS_MAGIC_DEFENSE = 186488588;
inline constexpr std::int64_t TABLE_STATS_MAGIC_FIELD = 186489188;
inline constexpr std::int64_t TABLE_STATS_CLASS = 186502316;
inline constexpr std::int64_t TABLE_CLASS_LEVELUP = 186502668;
inline constexpr std::int64_t TABLE_CLASS_SALARY = 186503692;
// Lies before the salaries although it is listed after them: the level-up window ends at 186502668
// + 672 = 186503340, where this one starts.
inline constexpr std::int64_t TABLE_CLASS_CAPACITY = 186503340;
inline constexpr std::int64_t TABLE_STATS_MONSTER = 186513544;
inline constexpr std::int64_t TABLE_SHOP_EQUIP = 186423364;
inline constexpr std::int64_t TABLE_SHOP_CONSUME = 186423536;
inline constexpr std::int64_t TABLE_SHOP_MAGIC = 186423700;
inline constexpr std::int64_t TABLE_DROPS_SPACES = 186418380;
inline constexpr std::int64_t TABLE_DROPS_MONSTERS = 186518744;
inline constexpr std::int64_t TABLE_STATS_CONSUME = 186460032;
inline constexpr std::int64_t TABLE_STATS_GIFT = 186462240;

// table_record.cpp pairs entry i with image window i and stores each offset and length, so a
// change of order, place, length or count makes it refuse records already written. The 18 must
// follow the list: with a row too few, the last entry would be all zeros.
inline constexpr std::array<TableWindow, 18> TABLE_DIRECTORY{{
    {"weapon stats", TABLE_STATS_WEAPONS, 2740},
    {"shield stats", TABLE_STATS_SHIELDS, 1708},
    {"accessory stats", TABLE_STATS_MISC, 1562},
    {"offense magic", TABLE_STATS_MAGIC_ATTACK, 676},
    {"defense magic", TABLE_STATS_MAGIC_DEFENSE, 592},
    {"field magic", TABLE_STATS_MAGIC_FIELD, 1152},
    {"class base stats", TABLE_STATS_CLASS, 352},
    {"class level-up bonuses", TABLE_CLASS_LEVELUP, 672},
    {"class salaries", TABLE_CLASS_SALARY, 352},
    {"class capacities", TABLE_CLASS_CAPACITY, 176},
    {"monster stats", TABLE_STATS_MONSTER, 5196},
    {"weapon shops", TABLE_SHOP_EQUIP, 112},
    {"item shops", TABLE_SHOP_CONSUME, 118},
    {"magic shops", TABLE_SHOP_MAGIC, 190},
    {"loot spaces", TABLE_DROPS_SPACES, 4940},
    {"monster drops", TABLE_DROPS_MONSTERS, 1644},
    {"consumables", TABLE_STATS_CONSUME, 2012},
    {"gifts", TABLE_STATS_GIFT, 2808},
}};

// Window length of the table at `offset`; every table has one entry.
constexpr std::int64_t table_window_length(std::int64_t offset) {
    // The offset must be the exact start of a window: 186423536 gives 118, while 186423537 gives
    // 0.
    for (const TableWindow& table : TABLE_DIRECTORY)
        if (table.offset == offset) return table.length;
    // Zero stands for an offset where no table starts; no listed window has that length.
    return 0;
}

// The archive must reach this far for a run with every area on.
inline constexpr std::int64_t ARCHIVE_END_OF_TABLES = TABLE_DROPS_MONSTERS + 1644;
