/*
 * Writes values and their changes as report text. Whole numbers take an exact path through 64-bit
 * integers, everything else goes through render_decimal. change_text works out the size of a
 * change without its sign, and signed_change then adds the sign.
 */
#include "report/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "game/decimal_text.h"
#include "run/change_log.h"

namespace {

constexpr std::string_view MINUS_SIGN = "\xE2\x88\x92";  // U+2212

// The digits behind the point of a decimal's text, or -1 when the text is in
// exponent notation.
int fraction_digits(const std::string& text) {
    if (text.find('e') != std::string::npos) return -1;
    const auto point = text.find('.');
    // For "2.35" this is 4 - 1 - 1 = 2.
    return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

std::string signed_change(bool negative, const std::string& magnitude) {
    // A magnitude of only zeros and points, such as "0.00", counts as no change, whatever its sign
    // was.
    if (magnitude.find_first_not_of("0.") == std::string::npos) return "\xC2\xB1" "0";  // ±0
    return (negative ? std::string(MINUS_SIGN) : std::string("+")) + magnitude;
}

}  // namespace

bool is_integer(double value) {
    // 2^63 is exact as a double; every whole double in [-2^63, 2^63) fits an int64.
    return std::isfinite(value) && std::trunc(value) == value && value >= -0x1p63 && value < 0x1p63;
}

std::string number_text(double value, bool decimal) {
    // The flag wins over the value: a whole number in a decimal column still takes the decimal
    // text, "2.0" and not "2".
    if (decimal || !is_integer(value)) return render_decimal(value);
    // The longest int64 text has 20 characters. to_chars writes no terminating null, so the string
    // ends at result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value));
    return std::string(buffer, result.ptr);
}

std::string change_text(double before, double after, bool decimal) {
    if (!decimal && is_integer(before) && is_integer(after)) {
        // Exact in 64 bits, whatever doubles the values are near.
        const auto old_value = static_cast<std::int64_t>(before);
        const auto new_value = static_cast<std::int64_t>(after);
        const bool negative = new_value < old_value;
        // The distance between two int64 values can exceed the int64 range, so the smaller is
        // subtracted from the larger as unsigned.
        const std::uint64_t magnitude =
            negative ? static_cast<std::uint64_t>(old_value) - static_cast<std::uint64_t>(new_value)
                     : static_cast<std::uint64_t>(new_value) - static_cast<std::uint64_t>(old_value);
        return signed_change(negative, std::to_string(magnitude));
    }
    const double change = after - before;
    // Two finite values can still differ by more than a double holds; such a result is shown
    // without an added sign.
    if (!std::isfinite(change)) return render_decimal(change);
    const int before_digits = fraction_digits(render_decimal(before));
    const int after_digits = fraction_digits(render_decimal(after));
    const bool negative = change < 0;
    // Exponent notation gives no digit count to round to, so the difference is shown in full.
    if (before_digits < 0 || after_digits < 0)
        return signed_change(negative, render_decimal(std::fabs(change)));
    // For 1.5 and 2.35 the digit counts are 1 and 2, so the change is written with 2.
    return signed_change(negative, fixed_text(std::fabs(change), std::max(before_digits, after_digits)));
}
