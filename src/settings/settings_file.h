// A run's settings as a TOML file, one key for each question of the
// dialogue, grouped by area:
//
//   exploits = false
//   [equipment]   enabled, shuffle, multiplier, weapon_variance,
//                 shield_variance, accessory_variance
//   [magic]       enabled, shuffle, multiplier, offense_variance,
//                 defense_variance, field_variance
//   [classes]     enabled, shuffle, multiplier, base_variance,
//                 levelup_variance, salary_variance, capacity_variance
//   [monsters]    enabled, shuffle, multiplier, variance
//   [consumables] enabled, shuffle
//   [shops]       enabled
//   [drops]       enabled
//   [prices]      enabled, minimum, variance
//
// "shuffle" is the "SERIOUSLY RANDOMIZED" question of its area: values drawn
// afresh instead of varied. consumables.shuffle is the one for consumable
// item prices.
//
// A key left out takes its default: exploits, enabled and shuffle false,
// multipliers 1.0, variances 0.0, minimum 2. A table left out is an area left
// off.
//
// enabled, shuffle and exploits are TOML booleans (true, false). Multipliers
// and variances are TOML numbers: floats (0.5, 1e-05, inf, nan) or integers.
// minimum is a TOML integer. Values out of their ranges are no error: the run
// brings them to the nearest end, as it does answers.
//
// As in the dialogue, which asks an area's other questions only when the area
// is enabled, the other keys of an area left off count for nothing (they must
// still be of their types), and consumables.shuffle counts only when both
// consumables and prices are enabled.
#pragma once

#include <string>
#include <string_view>

#include "run/options.h"

// The settings in the file at `path`; the seed and the log switch stay as a
// fresh RunOptions has them. A file that cannot be read ends the program
// (FatalError); a malformed file, an unknown key or table, or a value of the
// wrong type throws UsageError naming the file, the line and the key.
RunOptions read_settings_file(const std::string& path);

// The same for the text of a file; `name_for_errors` stands for the file in
// messages.
RunOptions parse_settings_text(std::string_view text, const std::string& name_for_errors);

// What a key left out of a file stands for.
RunOptions settings_file_defaults();

// The settings as the dialogue would have filled them (settings_that_count), with
// the defaults above for the follow-ups of every area left off: they are what
// enabling the area would start from. The seed and the log switch are not kept.
RunOptions with_defaults_for_areas_off(const RunOptions& options);

// A complete file with every key and a comment for each area. Decimals are
// written as the shortest text that reads back as the same double. An area
// left off shows the defaults, since its own values count for nothing.
std::string settings_file_text(const RunOptions& options);
