// SHA-512 (FIPS 180-4): spreads a seed text over the generator's key, names
// the tool's own files, digests the tables and seals the record and journal.
// Fed in pieces, so a digest of several runs of bytes copies none of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

using Sha512Digest = std::array<std::uint8_t, 64>;

struct Sha512 {
    std::uint64_t state[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                              0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                              0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
    std::uint8_t pending[128] = {};  // the bytes of a block not yet full
    std::size_t pending_size = 0;
    std::uint64_t length = 0;  // bytes fed so far
};

void sha512_add(Sha512& hash, std::span<const std::uint8_t> bytes);
void sha512_add(Sha512& hash, std::uint8_t byte);
// The digest of everything fed; `hash` is spent.
Sha512Digest sha512_finish(Sha512& hash);

Sha512Digest sha512(std::string_view message);
