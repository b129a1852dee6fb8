// Decimal text of doubles, the same bytes on every platform: the shortest
// digits that read back as the same double, a fixed number of digits behind
// the point, and text read back to the nearest double. {fmt} and fast_float
// do the arithmetic everywhere, since the WebAssembly C++ library has no
// floating-point to_chars or from_chars; their results are those of
// std::to_chars and std::from_chars.
#pragma once

#include <charconv>
#include <string>

// A finite |value| as d.ddd × 10^exponent with the fewest digits that read
// back as the same double (the nearest such digits when there is a choice):
// digits "15", exponent -1 for 0.15; digits "0", exponent 0 for zero.
struct ShortestDigits {
    std::string digits;
    int exponent = 0;
};
ShortestDigits shortest_digits(double value);

// `value` with `fraction_digits` digits behind the point, rounded to nearest
// (ties to even, as the exact binary value has them): "2.50", "-0.1".
std::string fixed_text(double value, int fraction_digits);

// std::from_chars for a double in chars_format::general: [-]digits[.digits]
// [e[±]digits], "inf", "infinity" or "nan", no leading '+' or blank. Text
// beyond the double's range (past the largest, or a nonzero value below half
// the smallest) gives result_out_of_range and leaves `value` as it was.
std::from_chars_result decimal_from_chars(const char* first, const char* last, double& value);
