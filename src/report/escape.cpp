/*
 * Turns bytes into HTML text character by character. for_each_utf8_character hands each decoded
 * character to the first lambda, which escapes or copies it, and calls the second for invalid
 * input; html_text does the same into a new string.
 */
#include "report/escape.h"

#include <cstdint>

#include "base/text_codes.h"

void append_html_text(std::string& out, std::string_view bytes) {
    for_each_utf8_character(
        bytes,
        [&](std::uint32_t code_point, std::string_view character) {
            if (is_control_character(code_point)) {
                // Goes byte by byte: U+0085 is two bytes in UTF-8 and shows as two \x groups.
                for (char byte : character) {
                    out += "\\x";
                    append_hex(out, static_cast<std::uint8_t>(byte), 2);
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
        [&] { out += UTF8_REPLACEMENT; });
}

std::string html_text(std::string_view bytes) {
    std::string out;
    append_html_text(out, bytes);
    return out;
}
