#include "game/generator.h"

#include <algorithm>
#include <array>
#include <bit>

#include "base/sha512.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void seed_by_array(Mt19937& engine, std::span<const std::uint32_t> key) {
    constexpr std::size_t N = Mt19937::N;
    std::array<std::uint32_t, N>& mt = engine.state;
    mt[0] = 19650218U;  // init_genrand(19650218)
    for (std::size_t i = 1; i < N; ++i)
        mt[i] = 1812433253U * (mt[i - 1] ^ (mt[i - 1] >> 30)) + static_cast<std::uint32_t>(i);

    std::size_t i = 1, j = 0;
    for (std::size_t k = std::max(N, key.size()); k > 0; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525U)) + key[j] + static_cast<std::uint32_t>(j);
        ++i;
        ++j;
        if (i >= N) {
            mt[0] = mt[N - 1];
            i = 1;
        }
        if (j >= key.size()) j = 0;
    }
    for (std::size_t k = N - 1; k > 0; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941U)) - static_cast<std::uint32_t>(i);
        ++i;
        if (i >= N) {
            mt[0] = mt[N - 1];
            i = 1;
        }
    }
    mt[0] = 0x80000000U;
    engine.next = N;
}

void Mt19937::refill() {
    constexpr std::size_t M = 397;
    const auto twisted = [](std::uint32_t upper, std::uint32_t lower, std::uint32_t far) {
        const std::uint32_t y = (upper & 0x80000000U) | (lower & 0x7fffffffU);
        return far ^ (y >> 1) ^ (0x9908b0dfU & (0U - (y & 1U)));
    };
    // No branch inside either loop, so that the compiler can twist and
    // temper several words at a time.
    for (std::size_t i = 0; i < N - M; ++i) state[i] = twisted(state[i], state[i + 1], state[i + M]);
    for (std::size_t i = N - M; i < N - 1; ++i) state[i] = twisted(state[i], state[i + 1], state[i + M - N]);
    state[N - 1] = twisted(state[N - 1], state[0], state[M - 1]);
    for (std::size_t i = 0; i < N; ++i) {
        std::uint32_t y = state[i];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680U;
        y ^= (y << 15) & 0xefc60000U;
        y ^= y >> 18;
        tempered[i] = y;
    }
    next = 0;
}

std::vector<std::uint32_t> seed_key(std::string_view seed_text) {
    const auto digest = sha512(seed_text);
    std::vector<std::uint8_t> number(seed_text.begin(), seed_text.end());
    number.insert(number.end(), digest.begin(), digest.end());

    // Cut the big-endian number into words from its least significant end.
    std::vector<std::uint32_t> key;
    for (std::size_t end = number.size(); end > 0; end = end >= 4 ? end - 4 : 0) {
        std::uint32_t word = 0;
        for (std::size_t k = end >= 4 ? end - 4 : 0; k < end; ++k) word = (word << 8) | number[k];
        key.push_back(word);
    }
    while (key.size() > 1 && key.back() == 0) key.pop_back();
    return key;
}

Generator seeded_generator(std::string_view seed_text) {
    Generator generator;
    seed_by_array(generator.engine, seed_key(seed_text));
    return generator;
}

std::int64_t draw_below(Generator& generator, std::int64_t n) {
    const auto limit = static_cast<std::uint32_t>(n);
    const int shift = 32 - static_cast<int>(std::bit_width(limit));
    Mt19937& engine = generator.engine;
#if defined(__SSE2__)
    // Four outputs judged at once: whether one falls below n is a coin toss
    // that a branch on each would guess wrong about half the time. The
    // first below n is taken and those before it are used up, as one at a
    // time would. Shifted right, outputs and bound fit a signed compare.
    if (shift > 0) {
        const __m128i count = _mm_cvtsi32_si128(shift);
        const __m128i bound = _mm_set1_epi32(static_cast<int>(limit));
        for (; engine.next + 4 <= Mt19937::N; engine.next += 4) {
            const std::uint32_t* const outputs = engine.tempered.data() + engine.next;
            const __m128i shifted = _mm_srl_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(outputs)), count);
            const int below = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(shifted, bound)));
            if (below != 0) {
                const auto k = static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(below)));
                engine.next += k + 1;
                return outputs[k] >> shift;
            }
        }
    }
#endif
    std::uint32_t r;
    do {
        r = engine() >> shift;
    } while (r >= limit);
    return r;
}
