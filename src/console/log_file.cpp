#include "console/log_file.h"

#include <cstdint>
#include <span>

std::size_t utf8_character_length(std::string_view text) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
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

std::string log_file_name(std::string_view seed) {
    std::string name = "VelmoraWii_";
    while (!seed.empty()) {
        const char c = seed.front();
        const auto byte = static_cast<unsigned char>(c);
#ifdef _WIN32
        // Windows names are UTF-16, made from the seed's text as UTF-8; a
        // byte that is not part of a UTF-8 character cannot stand in one.
        const std::size_t length = utf8_character_length(seed);
        const bool refused = length == 0 || byte < 32 || c == '/' || c == '\\' || c == ':' ||
                             c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
#else
        const std::size_t length = 1;
        const bool refused = byte == 0 || c == '/';
#endif
        if (refused) {
            name += '_';
            seed.remove_prefix(1);
        } else {
            name.append(seed.substr(0, length));
            seed.remove_prefix(length);
        }
    }
    return name + ".txt";
}

NewFile prepare_output_log(const std::string& log_text, std::string_view seed) {
#ifdef _WIN32
    std::string text;
    text.reserve(log_text.size() + log_text.size() / 16);
    for (char c : log_text) {
        if (c == '\n') text += '\r';
        text += c;
    }
#else
    const std::string& text = log_text;
#endif
    return prepare_new_file(log_file_name(seed),
                            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void write_output_log(NewFile& log) { commit_new_file(log); }
