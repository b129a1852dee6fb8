// The run's one source of chance: 32-bit Mersenne Twister (MT19937) keyed from
// the seed text. The seed's bytes followed by their SHA-512 digest, read as
// one big-endian number, are cut into 32-bit words from the least significant
// end and fed to the reference init_by_array. Uniform draws below n take the
// top bit_length(n) bits of an output and retry until they fall below n. The
// same seed text gives the same sequence on every platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// MT19937 over 32-bit words, the sequence of std::mt19937. Each refill also
// tempers the whole block at once, so that an output is one load: a run
// takes some tens of thousands of outputs, about two a draw.
struct Mt19937 {
    static constexpr std::size_t N = 624;
    std::array<std::uint32_t, N> state{};
    std::array<std::uint32_t, N> tempered{};
    std::size_t next = N;

    std::uint32_t operator()() {
        if (next == N) refill();
        return tempered[next++];
    }
    void refill();
    bool operator==(const Mt19937&) const = default;
};

// The state the reference init_by_array(key) leaves behind.
void seed_by_array(Mt19937& engine, std::span<const std::uint32_t> key);

struct Generator {
    Mt19937 engine;
};

Generator seeded_generator(std::string_view seed_text);

// The key words that init_by_array receives for `seed_text`.
std::vector<std::uint32_t> seed_key(std::string_view seed_text);

// A uniform integer in 0..n-1 (n >= 1).
std::int64_t draw_below(Generator& generator, std::int64_t n);
