// Player classes: base stats, level-up bonuses, salaries and capacities.
#pragma once

#include <string_view>

struct Run;

inline constexpr std::string_view class_base_pattern =
    R"re((@\x00{3})([\x00-\x0a])([\x00\x01])([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2}))re";
inline constexpr std::string_view class_levelup_pattern =
    R"re((;\x00{3})([\x00-\x0a])([\x00\x01])([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{2})([\s\S]{12}))re";
inline constexpr std::string_view class_salary_pattern =
    R"re((.\x00{3})([\x00-\x0a])([\x00\x01])([\s\S]{2})([\s\S]{2})\x00\x00([\s\S]{2})([\s\S]{2}))re";
inline constexpr std::string_view class_capacity_pattern =
    R"re((D\x00{3})([\x00-\x0a])([\x00\x01])([\x04-\x0c])([\x04-\x0c]))re";

void randomize_classes(Run& run);
