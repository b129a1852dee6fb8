/*
 * Builds the stem from the seed one character at a time and makes the full name from that stem, so
 * the two names cannot disagree.
 */
#include "pass/log_name.h"

#include "base/text_codes.h"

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
        // Testing the first byte covers a whole UTF-8 character, as the bytes of a longer one are
        // all 0x80 or above. Each bad byte costs one "_": "a//b" gives "VelmoraWii_a__b".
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
