#include "pass/log_name.h"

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

namespace {

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
constexpr bool NAMES_ARE_TEXT = true;
#else
constexpr bool NAMES_ARE_TEXT = false;  // any bytes but NUL and '/'
#endif

bool refused_in_names(char c) {
    const auto byte = static_cast<unsigned char>(c);
#ifdef _WIN32
    return byte < 32 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
           c == '>' || c == '|';
#else
    return byte == 0 || c == '/';
#endif
}

}  // namespace

std::string log_file_name(std::string_view seed) { return log_file_stem(seed) + ".txt"; }

std::string log_file_stem(std::string_view seed) {
    std::string name = "VelmoraWii_";
    while (!seed.empty()) {
        const std::size_t length = NAMES_ARE_TEXT ? utf8_character_length(seed) : 1;
        if (length == 0 || refused_in_names(seed.front())) {
            name += '_';
            seed.remove_prefix(1);
        } else {
            name.append(seed.substr(0, length));
            seed.remove_prefix(length);
        }
    }
    return name;
}
