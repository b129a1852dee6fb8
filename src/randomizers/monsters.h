// Monsters: battle stats, experience and gold.
#pragma once

#include <string_view>

struct Run;
struct TableScans;

inline constexpr std::string_view MONSTER_PATTERN =
    R"re((P\x00{3})([\x00-\x88])([\x00-\xff])([\x00-\xff])\x00([0-9A-Za-z\+' \-]+)\x00(\x00{0,3})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2})(\x00\x00[\s\S]{4})([\s\S]{2})([\s\S]{2}))re";

// Scans its tables through `scans`, which the run shares among its parts.
void randomize_monsters(Run& run, TableScans& scans);
