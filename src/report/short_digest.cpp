#include "report/report.h"

std::string short_digest(std::span<const std::uint8_t> digest) {
    constexpr char HEX[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < digest.size() && i < 8; ++i) {
        text += HEX[digest[i] >> 4];
        text += HEX[digest[i] & 0xF];
    }
    return text;
}
