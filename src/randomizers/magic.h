// Offense, defense and field magic: prices and potencies.
#pragma once

#include <string_view>

struct Run;
struct TableScans;

inline constexpr std::string_view OFFENSE_MAGIC_PATTERN =
    R"re((p\x00{3})([\x01-\x17])(\x00)([\s\S]{2})([0-9A-Za-z\+' \-]+)\x00(\x00{0,3})(\x00[\s\S]{2}\x00|[\x00-\xff]{4})([\s\S][\x00\x01])([\s\S]{4})[\s\S]{2})re";
inline constexpr std::string_view DEFENSE_MAGIC_PATTERN =
    R"re((r\x00{3})([\x01-\x13])(\x00)([\s\S]{2})([0-9A-Za-z\+' \-]+)\x00(\x00{0,3})(\x00[\s\S]{2}\x00|[\x00-\xff]{4})([\s\S][\x00\x01])([\s\S]{4})[\s\S]{2})re";
inline constexpr std::string_view FIELD_MAGIC_PATTERN =
    R"re((t\x00{3})([\x01-&])(\x00)([\s\S]{2})([0-9A-Za-z\+' \-]+)\x00(\x00{0,3})(\x00[\s\S]{2}\x00|[\x00-\xff]{4})([\s\S][\x00\x01])([\s\S]{4})[\s\S]{2})re";

// Scans its tables through `scans`, which the run shares among its parts.
void randomize_magic(Run& run, TableScans& scans);
