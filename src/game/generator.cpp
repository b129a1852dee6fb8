#include "game/generator.h"

#include <algorithm>
#include <array>
#include <bit>

#include "base/sha512.h"

namespace {

// A seed sequence that hands std::mt19937 the state that the reference
// init_by_array(key) leaves behind; the engine copies it word for word.
struct InitByArray {
    using result_type = std::uint32_t;
    std::vector<std::uint32_t> key;

    template <typename Iterator>
    void generate(Iterator first, Iterator last) const {
        constexpr std::size_t N = 624;
        std::array<std::uint32_t, N> mt{};
        mt[0] = 19650218U;  // init_genrand(19650218)
        for (std::size_t i = 1; i < N; ++i)
            mt[i] = 1812433253U * (mt[i - 1] ^ (mt[i - 1] >> 30)) + static_cast<std::uint32_t>(i);

        std::size_t i = 1, j = 0;
        for (std::size_t k = std::max(N, key.size()); k > 0; --k) {
            mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525U)) + key[j] +
                    static_cast<std::uint32_t>(j);
            ++i;
            ++j;
            if (i >= N) {
                mt[0] = mt[N - 1];
                i = 1;
            }
            if (j >= key.size()) j = 0;
        }
        for (std::size_t k = N - 1; k > 0; --k) {
            mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941U)) -
                    static_cast<std::uint32_t>(i);
            ++i;
            if (i >= N) {
                mt[0] = mt[N - 1];
                i = 1;
            }
        }
        mt[0] = 0x80000000U;
        for (std::size_t n = 0; first != last && n < N; ++first, ++n) *first = mt[n];
    }
    std::size_t size() const { return key.size(); }
    template <typename Iterator>
    void param(Iterator out) const {
        std::copy(key.begin(), key.end(), out);
    }
};

}  // namespace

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
    InitByArray sequence{seed_key(seed_text)};
    Generator generator;
    generator.engine.seed(sequence);
    return generator;
}

std::int64_t draw_below(Generator& generator, std::int64_t n) {
    const auto limit = static_cast<std::uint32_t>(n);
    const int bits = static_cast<int>(std::bit_width(limit));
    std::uint32_t r;
    do {
        r = static_cast<std::uint32_t>(generator.engine()) >> (32 - bits);
    } while (r >= limit);
    return r;
}
