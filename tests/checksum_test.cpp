#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/checksum.h"
#include "base/text_codes.h"

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The canonical XXH3-128 values, as `xxhsum -H2` prints them.
TEST(ChecksumTest, MatchesXxh3Of128Bits) {
    EXPECT_EQ(hex_of(checksum_of(bytes_of(""))), "99aa06d3014798d86001c324468d497f");
    EXPECT_EQ(hex_of(checksum_of(bytes_of("abc"))), "06b05ab6733a618578af5f94892f3950");
}

// Fed in pieces, across the hash's own 256-byte stripes, it is the checksum of the whole.
TEST(ChecksumTest, PiecesGiveTheChecksumOfTheWhole) {
    std::string message;
    for (int i = 0; i < 3000; ++i) message += static_cast<char>(i * 7 % 251);
    for (const std::size_t length : {0u, 1u, 16u, 128u, 129u, 240u, 241u, 1024u, 3000u}) {
        for (const std::size_t piece : {1u, 63u, 256u, 1000u}) {
            Checksummer checksummer;
            checksum_start(checksummer);
            for (std::size_t at = 0; at < length; at += piece)
                checksum_add(checksummer, bytes_of(message).subspan(at, std::min(piece, length - at)));
            EXPECT_EQ(hex_of(checksum_finish(checksummer)), hex_of(checksum_of(bytes_of(message).first(length))))
                << length << " bytes in pieces of " << piece;
        }
    }
}

}  // namespace
