/*
 * Turns bytes and numbers into text, and reads base64url back. The base64 writers share one
 * encoder and differ by alphabet and padding. JSON strings walk their input with
 * for_each_utf8_character, which relies on utf8_character_length to find a valid character and,
 * when that gives 0, on utf8_invalid_part_length to know how far to skip.
 */
#include "base/text_codes.h"

namespace {

constexpr char LOWER_HEX[] = "0123456789abcdef";
constexpr char UPPER_HEX[] = "0123456789ABCDEF";

constexpr std::string_view BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view BASE64URL = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Six bits a character, the oldest bits first; the last character's unused
// bits are zero, and `pad` fills the last group of four with "=".
std::string encode_base64(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool pad) {
    std::string text;
    std::uint32_t pending = 0;  // bits not written yet, the oldest highest
    int pending_bits = 0;
    for (const std::uint8_t byte : bytes) {
        // At most 4 bits wait when a byte arrives, so 16 bits are room enough; the mask drops bits
        // already written.
        pending = ((pending << 8) | byte) & 0xFFFFu;
        pending_bits += 8;
        while (pending_bits >= 6) {
            pending_bits -= 6;
            text += alphabet[(pending >> pending_bits) & 0x3F];
        }
    }
    // A lone byte 0xFF gives "/" and leaves two bits, 11, which become 110000, or "w"; with
    // padding the text is "/w==".
    if (pending_bits > 0) text += alphabet[(pending << (6 - pending_bits)) & 0x3F];
    if (pad)
        while (text.size() % 4 != 0) text += '=';
    return text;
}

}  // namespace

void append_hex(std::string& out, std::uint64_t value, int digits, HexCase letters) {
    const char* hex = letters == HexCase::upper ? UPPER_HEX : LOWER_HEX;
    // Two digits mean shifts of 4 and 0. `digits` may be at most 16, since 17 would shift a 64-bit
    // value by 64.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xF];
}

std::string hex_of(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) append_hex(text, byte, 2);
    return text;
}

std::string with_thousands(std::int64_t number) {
    std::string digits = std::to_string(number);
    const std::ptrdiff_t first_digit = number < 0 ? 1 : 0;
    // Going from the right keeps the positions still to come valid: 1234567 gets commas at 4, then
    // 1. The bound keeps -123456 from becoming "-,123,456".
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > first_digit; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::size_t utf8_character_length(std::string_view text) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    // Leads from 0x80 to 0xC1 end in the 0 below: continuation bytes, and two leads that could
    // begin only overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    else return 0;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    if (text.size() < length || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    return length;
}

std::size_t utf8_invalid_part_length(std::string_view text) {
    std::size_t longest = 1;
    for (std::size_t prefix = 2; prefix <= 3 && prefix <= text.size(); ++prefix) {
        // A prefix counts when some valid sequence starts with it: try it with
        // the smallest continuation bytes that could complete it.
        std::string trial(text.substr(0, prefix));
        const auto lead = static_cast<std::uint8_t>(trial[0]);
        const std::size_t full = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // A full-length prefix cannot be valid, as the text does not start with a character, so
        // the count stops one short: E2 82 41 gives 2, and 41 is read afresh.
        if (prefix >= full) break;
        // The one byte with narrower bounds, the second, is the text's own here, so 0x80 suits the
        // places filled in.
        trial.append(full - prefix, '\x80');
        if (utf8_character_length(trial) == 0) break;
        longest = prefix;
    }
    return longest;
}

void append_json_string(std::string& out, std::string_view bytes) {
    out += '"';
    for_each_utf8_character(
        bytes,
        [&](std::uint32_t code_point, std::string_view character) {
            if (is_control_character(code_point)) {
                out += "\\u00";
                append_hex(out, code_point, 2);
            } else if (code_point == '"' || code_point == '\\') {
                out += '\\';
                out += static_cast<char>(code_point);
            } else {
                out += character;
            }
        },
        [&] { out += UTF8_REPLACEMENT; });
    out += '"';
}

std::string json_string(std::string_view bytes) {
    std::string out;
    append_json_string(out, bytes);
    return out;
}

std::string base64(std::span<const std::uint8_t> bytes) { return encode_base64(bytes, BASE64, true); }

std::string base64url(std::span<const std::uint8_t> bytes) { return encode_base64(bytes, BASE64URL, false); }

Base64urlRead read_base64url(std::string_view text) {
    Base64urlRead read;
    // Four characters make three bytes, and two or three left over make one or two; a single one
    // has six bits, too few for a byte.
    if (text.size() % 4 == 1) {
        read.fault = Base64urlRead::Fault::length;
        return read;
    }
    std::uint32_t pending = 0;
    int pending_bits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t value = BASE64URL.find(text[i]);
        // The bytes read so far stay in the result, so `fault` must be checked before they are
        // used.
        if (value == std::string_view::npos) {
            read.fault = Base64urlRead::Fault::character;
            read.at = i;
            return read;
        }
        pending = (pending << 6) | static_cast<std::uint32_t>(value);
        pending_bits += 6;
        if (pending_bits >= 8) {
            pending_bits -= 8;
            read.bytes.push_back(static_cast<std::uint8_t>(pending >> pending_bits));
        }
        // Keeps just the bits not yet used, so the test after the loop sees the padding bits
        // alone: "_w" leaves 0000, while "_x" leaves 0001 and is a fault.
        pending &= (1u << pending_bits) - 1;
    }
    // The bits left over pad the last character; a text made here has them zero.
    if (pending != 0) read.fault = Base64urlRead::Fault::end;
    return read;
}
