/*
 * Pins the random draws that a seed leads to: fixed sequences for chosen seeds, the engine against
 * std::mt19937, and bounded draws against a plain rejection loop. The two comparisons copy the
 * engine's state words into a standard engine before any output is taken, then step both in
 * lockstep. Seeds are also checked to count byte by byte.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "game/draws.h"
#include "game/generator.h"

namespace {

TEST(GeneratorTest, SeedsGiveTheAgreedSequences) {
    struct Case {
        std::string seed;
        std::vector<std::int64_t> expected;
    };
    const Case cases[] = {
        {"abc", {97, 42, 17, 81, -10, 5, 5, 32, 1, 6, 2, 352619}},
        {"", {16, 52, -48, -1, 87, 5, 5, 8, 19, 20, 10, 6234034}},
        {"a/b", {-16, -44, -4, -27, -32, 5, 5, 40, 7, 15, 0, 9234526}},
        {"\xC3\xA9t\xC3\xA9", {50, -90, 9, 43, -47, 5, 5, 20, 13, 11, 10, 226424}},
        {"1765806075.123456", {-85, -77, -36, -10, -15, 5, 5, 40, 7, 18, 9, 9931693}},
    };
    const std::vector<std::int64_t> list{8, 20, 28, 30, 32, 36, 39, 40};
    for (const Case& c : cases) {
        Generator generator = seeded_generator(c.seed);
        // All draws of a case share one engine, so changing the order or number of these calls
        // changes the values that follow.
        std::vector<std::int64_t> drawn;
        for (int i = 0; i < 5; ++i) drawn.push_back(draw(generator, -100, 100));
        for (int i = 0; i < 2; ++i) drawn.push_back(draw(generator, 5, 5));
        drawn.push_back(pick(generator, std::span<const std::int64_t>(list)));
        for (int i = 0; i < 3; ++i) drawn.push_back(draw(generator, 0, 20));
        drawn.push_back(draw(generator, 100000, 10000000));
        EXPECT_EQ(drawn, c.expected) << c.seed;
    }
    Generator generator = seeded_generator("abc");
    EXPECT_EQ(generator.engine(), 3315820543U);
    EXPECT_EQ(generator.engine(), 4246262336U);
    EXPECT_EQ(generator.engine(), 2397318194U);
}

// Hands std::mt19937 a given state word for word.
struct GivenState {
    using result_type = std::uint32_t;
    // Must point at an engine that has given no output yet: only the words are copied, not a
    // position among them, and the standard engine starts with a refill.
    const Mt19937* from;
    template <typename Iterator>
    void generate(Iterator first, Iterator last) const {
        for (std::size_t n = 0; first != last; ++first, ++n) *first = from->state[n];
    }
};

TEST(GeneratorTest, TheEngineGivesStdMt19937sSequenceOverManyRefills) {
    for (const char* seed : {"abc", "", "1765806075.123456"}) {
        Generator generator = seeded_generator(seed);
        const GivenState state{&generator.engine};
        std::mt19937 reference(state);
        for (int i = 0; i < 5 * 624 + 7; ++i) ASSERT_EQ(generator.engine(), reference()) << seed << " output " << i;
    }
}

TEST(GeneratorTest, DrawsBelowNTakeTheFirstOutputWhoseTopBitsFallBelowIt) {
    Generator generator = seeded_generator("draws");
    const GivenState state{&generator.engine};
    std::mt19937 reference(state);
    // Bounds of every width, each drawn long enough to cross refills.
    for (const std::int64_t n : {1LL, 2LL, 3LL, 5LL, 6LL, 129LL, 255LL, 256LL, 1000LL, 65537LL, 2147483647LL,
                                 2147483649LL, 4294967295LL}) {
        // With at least one output per draw, 700 draws pass the 624 state words at every bound.
        for (int i = 0; i < 700; ++i) {
            const int bits = static_cast<int>(std::bit_width(static_cast<std::uint64_t>(n)));
            std::uint32_t expected;
            // For n = 5 the width is 3, so the shift is 29 and results 5 to 7 are drawn again; for
            // n = 256 it is 9, and 256 to 511 are rejected.
            do expected = static_cast<std::uint32_t>(reference()) >> (32 - bits);
            while (expected >= n);
            ASSERT_EQ(draw_below(generator, n), expected) << n << " draw " << i;
        }
    }
    // Equal next outputs show that both engines used up the same number, rejected ones included.
    ASSERT_EQ(generator.engine(), reference());
}

TEST(GeneratorTest, EverySeedByteCounts) {
    EXPECT_NE(seeded_generator("seed").engine, seeded_generator(" seed ").engine);
    // The explicit length keeps the zero byte and the b after it.
    EXPECT_NE(seeded_generator(std::string("a\0b", 3)).engine, seeded_generator("ab").engine);
    EXPECT_EQ(seeded_generator("seed").engine, seeded_generator("seed").engine);
}

}  // namespace
