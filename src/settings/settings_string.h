// A run's settings as one short line to paste into a chat: every answer of
// the dialogue but the seed and the log switch. The same string, seed and
// archive give the same run.
//
// The string is "v1-" and then the bytes below in base64url (A-Z a-z 0-9 - _,
// no padding):
//
//   two bytes, low byte first, one switch a bit:
//     bit 0-7   equipment, magic, classes, monsters, consumables, shops,
//               drops, prices enabled
//     bit 8-12  equipment, magic, classes, monsters, consumable prices
//               seriously randomized (set only when their areas are)
//     bit 13    exploits
//     bit 14-15 zero
//   then, for each enabled area only, in this order:
//     equipment    multiplier, weapon, shield, accessory variance
//     magic        multiplier, offense, defense, field variance
//     classes      multiplier, base, level-up, salary, capacity variance
//     monsters     multiplier, variance
//     prices       minimum, variance
//
// Numbers are LEB128 varints (7 bits a byte, low first). The minimum is a
// zigzag varint (0, -1, 1, -2 ... as 0, 1, 2, 3 ...). A decimal starts with a
// varint header whose low two bits say how it is stored:
//   0 or 1: the shortest decimal digits that read back as the very same
//           double; 1 for a negative sign (-0.0 too). The header's other bits
//           hold the zigzag power of ten, and a varint of the digits follows:
//           0.5 is header 4 (power -1), digits 5.
//   2:      the double's 8 bytes, low first, for inf, nan (payload kept) and
//           whatever is shorter that way.
// So 1.0 or 0.5 take two bytes, and every area on is about 50 characters.
#pragma once

#include <string>
#include <string_view>

#include "run/options.h"

// The areas left off and a shuffle the dialogue would not have
// asked leave no trace in the string.
std::string encode_settings(const RunOptions& options);

// The settings of a string; the seed and the log switch stay as a fresh
// RunOptions has them, and so do the follow-ups of the areas left off.
// Throws UsageError for a string of a newer format version or a malformed one.
RunOptions decode_settings(std::string_view text);

// The settings that count, every other at its default, as the dialogue would
// have filled them: an area left off keeps none of its follow-ups, a shuffle
// counts only with its area enabled, and the consumable price shuffle only
// with prices and consumables both enabled.
// The seed and the log switch are kept.
RunOptions settings_that_count(const RunOptions& options);
