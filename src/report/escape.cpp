#include "report/escape.h"

#include <cstdint>

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0 when
// it does not start with one. Overlong forms, surrogates and code points
// above U+10FFFF are invalid (the ranges of the Unicode standard, table 3-7).
std::size_t valid_sequence_length(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return 0;
        const std::uint8_t next = byte(i);
        if (i == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) return 0;
    }
    return length;
}

// How many bytes one U+FFFD stands for: the lead byte and whatever of its
// continuation bytes were valid before the sequence broke off.
std::size_t invalid_part_length(std::string_view bytes) {
    std::size_t longest = 1;
    for (std::size_t prefix = 2; prefix <= 3 && prefix <= bytes.size(); ++prefix) {
        // A prefix counts when some valid sequence starts with it: try it with
        // the smallest continuation bytes that could complete it.
        std::string trial(bytes.substr(0, prefix));
        const auto lead = static_cast<std::uint8_t>(trial[0]);
        const std::size_t full = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (prefix >= full) break;
        trial.append(full - prefix, '\x80');
        if (valid_sequence_length(trial) == 0) break;
        longest = prefix;
    }
    return longest;
}

// Calls on_valid(code_point, bytes) for every valid character and
// on_invalid() for every maximal invalid part, in order.
template <typename OnValid, typename OnInvalid>
void for_each_character(std::string_view bytes, OnValid on_valid, OnInvalid on_invalid) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::string_view rest = bytes.substr(i);
        const std::size_t length = valid_sequence_length(rest);
        if (length == 0) {
            on_invalid();
            i += invalid_part_length(rest);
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

bool is_control(std::uint32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

constexpr char HEX[] = "0123456789abcdef";

void append_hex_byte(std::string& out, char byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    out += HEX[value >> 4];
    out += HEX[value & 0xF];
}

}  // namespace

void append_html_text(std::string& out, std::string_view bytes) {
    for_each_character(
        bytes,
        [&](std::uint32_t code_point, std::string_view character) {
            if (is_control(code_point)) {
                for (char byte : character) {
                    out += "\\x";
                    append_hex_byte(out, byte);
                }
                return;
            }
            switch (code_point) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\'': out += "&#39;"; break;
                default: out += character;
            }
        },
        [&] { out += REPLACEMENT; });
}

std::string html_text(std::string_view bytes) {
    std::string out;
    append_html_text(out, bytes);
    return out;
}

void append_json_string(std::string& out, std::string_view bytes) {
    out += '"';
    for_each_character(
        bytes,
        [&](std::uint32_t code_point, std::string_view character) {
            if (is_control(code_point)) {
                out += "\\u00";
                out += HEX[code_point >> 4];
                out += HEX[code_point & 0xF];
            } else if (code_point == '"' || code_point == '\\') {
                out += '\\';
                out += static_cast<char>(code_point);
            } else {
                out += character;
            }
        },
        [&] { out += REPLACEMENT; });
    out += '"';
}

std::string json_string(std::string_view bytes) {
    std::string out;
    append_json_string(out, bytes);
    return out;
}
