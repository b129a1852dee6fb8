// Values as the report shows them, the same text the change log shows:
// whole numbers as integers, decimals (potencies) as the shortest text that
// reads back as the same double.
#pragma once

#include <string>

// "120", "-24", "1.5", "2.0", "1e-05".
std::string number_text(double value, bool decimal);

// The change from `before` to `after` as a reader wants it: "+24", "−24"
// (with U+2212, the minus sign), "±0". A decimal change keeps no more
// fraction digits than its two values show, so 2.35 after 1.5 is "+0.85",
// not the double's 0.8500000000000001.
std::string change_text(double before, double after, bool decimal);

// Whether `value` is written as an integer: a whole number that a 64-bit
// integer holds.
bool is_integer(double value);
