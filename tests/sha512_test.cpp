/*
 * Checks the one-shot sha512 against standard vectors, then uses it as the reference for the
 * incremental path, where sha512_add takes the bytes in pieces and sha512_finish gives the digest.
 * Digests are compared as text through hex, so a failure prints readably. Each incremental run
 * starts from a fresh Sha512.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/sha512.h"

namespace {

// High nibble first, as the expected strings are written: 0xcf gives "cf", and 64 bytes give 128
// characters.
std::string hex(const std::array<std::uint8_t, 64>& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

TEST(Sha512Test, MatchesTheStandardTestVectors) {
    EXPECT_EQ(hex(sha512("")),
              "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
              "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
    EXPECT_EQ(hex(sha512("abc")),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    EXPECT_EQ(hex(sha512("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
                         "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu")),
              "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
              "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909");
}

// Fed in pieces, the digest is the one of the whole: pieces that end inside a
// block, on its edge and past it, around the lengths where the padding takes
// a second block (111 and 112 bytes).
TEST(Sha512Test, PiecesGiveTheDigestOfTheWhole) {
    std::string message;
    // The letters repeat every 26 bytes, so the second 128-byte block starts at 'y' (128 % 26 =
    // 24) and differs from the first.
    for (int i = 0; i < 300; ++i) message += static_cast<char>('a' + i % 26);
    for (const std::size_t length : {0u, 1u, 111u, 112u, 113u, 127u, 128u, 129u, 239u, 240u, 256u, 300u}) {
        for (const std::size_t piece : {1u, 7u, 64u, 127u, 128u, 129u}) {
            Sha512 hash;
            // Length 0 adds nothing at all; 300 bytes in pieces of 129 go in as 129, 129 and 42.
            for (std::size_t at = 0; at < length; at += piece)
                sha512_add(hash, std::span(reinterpret_cast<const std::uint8_t*>(message.data()) + at,
                                           std::min(piece, length - at)));
            EXPECT_EQ(hex(sha512_finish(hash)), hex(sha512(std::string_view(message).substr(0, length))))
                << length << " bytes in pieces of " << piece;
        }
    }
}

TEST(Sha512Test, AMillionBytesInPiecesMatchTheStandardVector) {
    const std::vector<std::uint8_t> thousand(1000, 'a');
    Sha512 hash;
    // Each call adds 7 blocks and 104 bytes, so the next one starts at another offset within a
    // block.
    for (int i = 0; i < 1000; ++i) sha512_add(hash, thousand);
    EXPECT_EQ(hex(sha512_finish(hash)),
              "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
              "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b");
}

}  // namespace
