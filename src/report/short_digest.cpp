/*
 * Gives hex_of at most a digest's first 8 bytes; a shorter digest goes in whole, since first() may
 * not reach past the end.
 */
#include "report/report.h"

#include <algorithm>

#include "base/text_codes.h"

std::string short_digest(std::span<const std::uint8_t> digest) {
    return hex_of(digest.first(std::min<std::size_t>(digest.size(), 8)));
}
