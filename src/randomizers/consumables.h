// Consumable items and gifts: prices and gift values.
#pragma once

#include <string_view>

struct Run;
struct TableScans;

inline constexpr std::string_view CONSUMABLE_PATTERN =
    R"re((i\x00{3})([\x01-F])([\x00\s\S])([\s\S]{2})([0-9A-Za-z\+' \-]+)(\x00{1,8})([\x01-\xff][\x00-\xff]{3})([\s\S]{2})([\s\S]{2}))re";
inline constexpr std::string_view GIFT_PATTERN =
    R"re((l\x00{3})([G-\x9d])(\x00)([\s\S]{2})([0-9A-Za-z\+' \-]+)(\x00{1,8})([\x01-\xff][\x00-\xff]{3})([\s\S]{4})([\s\S]{4}))re";

// Scans its tables through `scans`, which the run shares among its parts.
void randomize_consumables(Run& run, TableScans& scans);
