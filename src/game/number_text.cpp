#include "game/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "game/decimal_text.h"
#include "game/record_fields.h"

std::string render_bool(bool value) { return value ? "True" : "False"; }

std::string render_int(std::int64_t value) { return std::to_string(value); }

std::string render_decimal(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // The shortest round-trip digits (nearest when tied); only the layout is ours.
    auto [digits, exponent] = shortest_digits(value);

    std::string text = std::signbit(value) ? "-" : "";
    if (exponent >= -4 && exponent <= 15) {
        if (exponent < 0) {
            text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else {
            const auto whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() < whole) digits.append(whole - digits.size(), '0');
            const std::string fraction = digits.substr(whole);
            text += digits.substr(0, whole) + "." + (fraction.empty() ? "0" : fraction);
        }
    } else {
        text += digits.substr(0, 1);
        if (digits.size() > 1) text += "." + digits.substr(1);
        const int magnitude = std::abs(exponent);
        text += exponent < 0 ? "e-" : "e+";
        if (magnitude < 10) text += '0';
        text += std::to_string(magnitude);
    }
    return text;
}

// Built without temporaries: a run logs some thousands of pairs.
std::string render_pair(std::int64_t first, std::int64_t second) {
    char digits[20];  // the longest is -9223372036854775808
    std::string text;
    text.reserve(2 * sizeof digits + 4);
    text += '[';
    text.append(digits, std::to_chars(digits, digits + sizeof digits, first).ptr);
    text += ", ";
    text.append(digits, std::to_chars(digits, digits + sizeof digits, second).ptr);
    text += ']';
    return text;
}

std::string render_pair(double first, double second) {
    std::string text = "[";
    text.append(render_decimal(first)).append(", ").append(render_decimal(second)).append("]");
    return text;
}

std::string render_pair(const Field& field) { return render_pair(field.old_value, field.value); }
