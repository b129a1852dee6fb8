/*
 * Keeps xxHash's streaming state inside the plain bytes of a Checksummer and turns each 128-bit
 * result into a Checksum. checksum_start must run first, as it creates the state that checksum_add
 * feeds and checksum_finish reads; checksum_of works without one.
 */
#include "base/checksum.h"

#include <new>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

static_assert(sizeof(XXH3_state_t) <= sizeof(Checksummer::state));
static_assert(alignof(XXH3_state_t) <= alignof(Checksummer));

XXH3_state_t* state_of(Checksummer& checksummer) {
    return std::launder(reinterpret_cast<XXH3_state_t*>(checksummer.state));
}

const XXH3_state_t* state_of(const Checksummer& checksummer) {
    return std::launder(reinterpret_cast<const XXH3_state_t*>(checksummer.state));
}

Checksum canonical(XXH128_hash_t hash) {
    XXH128_canonical_t bytes;
    XXH128_canonicalFromHash(&bytes, hash);
    Checksum checksum{};
    for (std::size_t i = 0; i < checksum.size(); ++i) checksum[i] = bytes.digest[i];
    return checksum;
}

}  // namespace

void checksum_start(Checksummer& checksummer) {
    XXH3_INITSTATE(new (checksummer.state) XXH3_state_t);
    XXH3_128bits_reset(state_of(checksummer));
}

void checksum_add(Checksummer& checksummer, std::span<const std::uint8_t> bytes) {
    XXH3_128bits_update(state_of(checksummer), bytes.data(), bytes.size());
}

// The digest leaves the state as it was, so more bytes may be added after it and a later call
// covers them all.
Checksum checksum_finish(const Checksummer& checksummer) { return canonical(XXH3_128bits_digest(state_of(checksummer))); }

Checksum checksum_of(std::span<const std::uint8_t> bytes) { return canonical(XXH3_128bits(bytes.data(), bytes.size())); }
