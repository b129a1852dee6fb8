// Player classes: base stats, level-up bonuses, salaries and capacities.
#pragma once

#include <string_view>

struct Run;
struct TableScans;

inline constexpr std::string_view CLASS_BASE_PATTERN =
    R"re((@\x00{3})([\x00-\x0a])([\x00\x01])([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2}))re";
inline constexpr std::string_view CLASS_LEVELUP_PATTERN =
    R"re((;\x00{3})([\x00-\x0a])([\x00\x01])([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{12}))re";
inline constexpr std::string_view CLASS_SALARY_PATTERN =
    R"re((.\x00{3})([\x00-\x0a])([\x00\x01])([\s\S]{2})([\s\S]{2})\x00\x00([\s\S]{2})([\s\S]{2}))re";
inline constexpr std::string_view CLASS_CAPACITY_PATTERN =
    R"re((D\x00{3})([\x00-\x0a])([\x00\x01])([\x04-\x0c])([\x04-\x0c]))re";

// Scans its tables through `scans`, which the run shares among its parts.
void randomize_classes(Run& run, TableScans& scans);
