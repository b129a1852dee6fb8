// The run's one source of chance: 32-bit Mersenne Twister (MT19937) keyed from
// the seed text. The seed's bytes followed by their SHA-512 digest, read as
// one big-endian number, are cut into 32-bit words from the least significant
// end and fed to the reference init_by_array. Uniform draws below n take the
// top bit_length(n) bits of an output and retry until they fall below n. The
// same seed text gives the same sequence on every platform.
#pragma once

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

// std::mt19937's own parameters over 32-bit words: the same sequence, but
// its refill works on uint32_t (std::mt19937 holds 64-bit words on 64-bit
// Linux), which the compiler can do several words at a time.
using Mt19937 = std::mersenne_twister_engine<std::uint32_t, 32, 624, 397, 31, 0x9908b0dfU, 11, 0xffffffffU, 7,
                                             0x9d2c5680U, 15, 0xefc60000U, 18, 1812433253U>;

struct Generator {
    Mt19937 engine;
};

Generator seeded_generator(std::string_view seed_text);

// The key words that init_by_array receives for `seed_text`.
std::vector<std::uint32_t> seed_key(std::string_view seed_text);

// A uniform integer in 0..n-1 (n >= 1).
std::int64_t draw_below(Generator& generator, std::int64_t n);
