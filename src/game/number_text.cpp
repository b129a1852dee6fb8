/*
 * Turns booleans, integers, doubles and pairs into text. The render_ forms for doubles and pairs
 * fill an empty string through the append_ forms, so both give the same text, and the layout of a
 * double is decided in append_decimal alone.
 */
#include "game/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "game/decimal_text.h"

std::string render_bool(bool value) { return value ? "True" : "False"; }

std::string render_int(std::int64_t value) { return std::to_string(value); }

std::string render_decimal(double value) {
    std::string text;
    append_decimal(text, value);
    return text;
}

std::string render_pair(std::int64_t first, std::int64_t second) {
    std::string text;
    append_pair(text, first, second);
    return text;
}

std::string render_pair(double first, double second) {
    std::string text;
    append_pair(text, first, second);
    return text;
}

void append_int(std::string& out, std::int64_t value) {
    char digits[20];  // the longest is -9223372036854775808
    // to_chars writes no closing NUL; the pointer it returns marks the end of the digits.
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void append_decimal(std::string& out, double value) {
    // Tested before the sign, so a NaN with its sign bit set is still plain "nan".
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }

    // The shortest round-trip digits (nearest when tied); only the layout is ours.
    const auto [digits, exponent] = shortest_digits(value);
    const std::string_view shown = digits;

    // signbit also catches negative zero, which a comparison with 0 would miss.
    if (std::signbit(value)) out += '-';
    if (exponent >= -4 && exponent <= 15) {
        if (exponent < 0) {
            out += "0.";
            // Digits 15 with exponent -4 get three zeros here, giving 0.00015.
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += shown;
        } else {
            // The digits before the point: 12345 with exponent 3 splits after four into 1234.5,
            // while 15 with exponent 3 is padded to 1500 and ends in ".0".
            const auto whole = static_cast<std::size_t>(exponent) + 1;
            out += shown.substr(0, whole);
            if (shown.size() < whole) out.append(whole - shown.size(), '0');
            out += '.';
            out += shown.size() > whole ? shown.substr(whole) : "0";
        }
    } else {
        out += shown.substr(0, 1);
        if (shown.size() > 1) out.append(".").append(shown.substr(1));
        const int magnitude = std::abs(exponent);
        out += exponent < 0 ? "e-" : "e+";
        // The exponent has at least two digits: 5 becomes 05, 16 and 300 stay as they are.
        if (magnitude < 10) out += '0';
        append_int(out, magnitude);
    }
}

void append_pair(std::string& out, std::int64_t first, std::int64_t second) {
    out += '[';
    append_int(out, first);
    out += ", ";
    append_int(out, second);
    out += ']';
}

void append_pair(std::string& out, double first, double second) {
    out += '[';
    append_decimal(out, first);
    out += ", ";
    append_decimal(out, second);
    out += ']';
}
