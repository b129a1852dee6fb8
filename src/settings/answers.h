// Parsing of console answers. Every parser returns nothing when the answer is
// not of its kind; the caller turns that into a fatal error naming the answer.
//
// Numbers may be surrounded by whitespace (0x09-0x0D, 0x1C-0x1F, 0x20) and
// use ASCII digits only. Integers may be of any length.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// An integer whose parity answers: odd is yes, even is no, whatever the sign.
std::optional<bool> parse_yes_no(std::string_view answer);

// An integer that answers yes unless it is zero (0, 00, -0, +0).
std::optional<bool> parse_non_zero(std::string_view answer);

// An integer; one beyond 64 bits saturates to the nearest 64-bit value, which
// every caller's bounds then bring into range.
std::optional<std::int64_t> parse_integer(std::string_view answer);

// A decimal: sign, digits with an optional point and exponent, or inf,
// infinity, nan in any case; read as the nearest double (overflow gives
// infinity, underflow the nearest double, 0.0 included).
std::optional<double> parse_decimal(std::string_view answer);
