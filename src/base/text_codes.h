// The small codes every layer writes text in, each written once: hex digits,
// a count with its thousands marked, the length of a UTF-8 character, a JSON
// string, base64 and base64url.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"

enum class HexCase { lower, upper };

// The `digits` lowest hex digits of `value`, highest first.
void append_hex(std::string& out, std::uint64_t value, int digits, HexCase letters = HexCase::lower);

// Two hex digits for each byte.
std::string hex_of(std::span<const std::uint8_t> bytes);

// 65536 as "65,536", for the player's eyes.
std::string with_thousands(std::int64_t number);

// The length of the valid UTF-8 character at the start of `text` (not empty),
// or 0 when it does not start with one. Overlong forms, surrogates and code
// points above U+10FFFF are invalid (the ranges of the Unicode standard,
// table 3-7).
std::size_t utf8_character_length(std::string_view text);

// How many bytes one U+FFFD stands for at the start of `text`, which does not
// start with a valid character: the lead byte and whatever of its
// continuation bytes were valid before the sequence broke off.
std::size_t utf8_invalid_part_length(std::string_view text);

// U+FFFD, which stands for an invalid part, in UTF-8.
inline constexpr std::string_view UTF8_REPLACEMENT = "\xEF\xBF\xBD";

// C0 controls, DEL and C1 controls.
inline bool is_control_character(std::uint32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

// Calls on_valid(code_point, bytes) for every valid character of `text` and
// on_invalid() for every maximal invalid part, in order, as browsers and
// Python decode it.
template <typename OnValid, typename OnInvalid>
void for_each_utf8_character(std::string_view text, OnValid on_valid, OnInvalid on_invalid) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        const std::size_t length = utf8_character_length(rest);
        if (length == 0) {
            on_invalid();
            i += utf8_invalid_part_length(rest);
            continue;
        }
        std::uint32_t code_point = static_cast<std::uint8_t>(rest[0]);
        if (length > 1) {
            code_point &= 0xFFu >> (length + 1);
            for (std::size_t k = 1; k < length; ++k)
                code_point = (code_point << 6) | (static_cast<std::uint8_t>(rest[k]) & 0x3Fu);
        }
        on_valid(code_point, rest.substr(0, length));
        i += length;
    }
}

// The bytes as a JSON string, quotes included, always valid UTF-8: " and the
// backslash escaped, control characters (C0, DEL and C1) as \u00XX, every maximal
// invalid part of a UTF-8 sequence as U+FFFD.
void append_json_string(std::string& out, std::string_view bytes);
std::string json_string(std::string_view bytes);

// Base64 with its padding (A-Z a-z 0-9 + /, "=").
std::string base64(std::span<const std::uint8_t> bytes);

// Base64url without padding (A-Z a-z 0-9 - _), and back: a text that is not
// one names its fault and, for a character, where it stands.
std::string base64url(std::span<const std::uint8_t> bytes);
struct Base64urlRead {
    enum class Fault { none, length, character, end };
    Bytes bytes;
    Fault fault = Fault::none;
    std::size_t at = 0;  // the offending character's index, for Fault::character
};
Base64urlRead read_base64url(std::string_view text);
