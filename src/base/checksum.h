// A fast 128-bit checksum (XXH3-128, from libxxhash's header): the seal of
// the tool's own files and the mark of the tables a save wrote, where SHA-512
// would cost a run more than all its other work. Not a defence against a
// forger, which neither needs: it tells a damaged or other file from ours.
// Fed in pieces, so the checksum of several runs of bytes copies none of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

using Checksum = std::array<std::uint8_t, 16>;

// The hash's state, held in place (it is large and aligned); opaque here.
struct Checksummer {
    alignas(64) std::byte state[640];
};

void checksum_start(Checksummer& checksummer);
void checksum_add(Checksummer& checksummer, std::span<const std::uint8_t> bytes);
// Big-endian, as XXH3's canonical form writes it.
Checksum checksum_finish(const Checksummer& checksummer);

Checksum checksum_of(std::span<const std::uint8_t> bytes);
