// Loot spaces and monster drops: items and drop chances.
#pragma once

#include <string_view>

struct Run;
struct TableScans;

inline constexpr std::string_view LOOT_SPACE_PATTERN =
    R"re(([\x04-\x42])\x00([\x06\x08\x0A])\x00(([\s\S][\x01-\x08\x80-\x87])+))re";
inline constexpr std::string_view MONSTER_DROP_PATTERN =
    R"re((\x53\x00\x00\x00)([\x00-\x88])([\x00-\x64]{2})\x00([\s\S]{4}))re";

// Scans its tables through `scans`, which the run shares among its parts.
void randomize_drops(Run& run, TableScans& scans);
