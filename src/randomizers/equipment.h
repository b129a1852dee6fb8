// Weapons, shields and accessories: prices and the five stats.
#pragma once

#include <string_view>

// Byte patterns whose capture groups lay out the equipment records; the randomizer and the name
// reader pick fields by group number, so a group added or removed renumbers those after it for
// both.
struct Run;
struct TableScans;

inline constexpr std::string_view WEAPON_PATTERN =
    R"re((X\x00\x00\x00)([\s\S])([\s\S])([\s\S]{2})([0-9A-Za-z\+' \-]+)(\x00\x00?\x00?\x00?)([\s\S]{4})([\s\S]{4})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2}))re";
// Group 2 ends at '(', byte 0x28, so ids 1 to 40 match; a match fills group 6 or 7, never both.
inline constexpr std::string_view SHIELD_PATTERN =
    R"re((\^[\x00\s]{3})([\x01-(])([\s\S])([\s\S]{2})((Demon Shield)[\x00\s\S]{6,10}|([0-9A-Za-z\+'\-]+( Guard| Shield)?)([\x00\s]{8}|[\x00\s]{7}|[\x00\s]{6}|[\x00\s]{3}[\x01-\xff][\x00\s]{2}|[\x00\s]{1,3}[\x01-\xff]{2}[\x00\s]{2}|[\x00\s][\x01-\xff]{2}[\x00\s]{2}|[\x00\s]{0,3}[\S\x01-\xff]{0,3}?[\x00\s]{0,3}))([\x00\s\S]{3}[\s\x00\x01\xff\xfe])([\x00\s\S][\s\x00\x01\xff\xfe])([\x00\s\S][\s\x00\x01\xff\xfe])([\x00\s\S][\s\x00\x01\xff\xfe])([\x00\s\S][\s\x00\x01\xff\xfe])([\x00\s\S][\s\x00\x01\xff\xfe])([\x00\s\S]{2}))re";
// Group 7 lies inside group 6, which keeps the price in group 8.
inline constexpr std::string_view ACCESSORY_PATTERN =
    R"re((d\x00\x00\x00)([\s\S])([\s\S])([\s\S]{2})([0-9A-Za-z\+' \-]+)(\x00{0,4}(d\x00|[\s\S]{2})[\x00\s\S]{0,2})([\s\S]{4})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{4}))re";

// Scans its tables through `scans`, which the run shares among its parts.
void randomize_equipment(Run& run, TableScans& scans);
