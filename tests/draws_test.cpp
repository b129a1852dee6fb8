#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/draws.h"
#include "base/sha512.h"
#include "draw_replay.h"

namespace {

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

TEST(GeneratorTest, EverySeedByteCounts) {
    EXPECT_NE(seeded_generator("seed").engine, seeded_generator(" seed ").engine);
    EXPECT_NE(seeded_generator(std::string("a\0b", 3)).engine, seeded_generator("ab").engine);
    EXPECT_EQ(seeded_generator("seed").engine, seeded_generator("seed").engine);
}

TEST(DrawsTest, ClampFollowsItsFourSteps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(clamp<std::int64_t>(5, 10, 3), 10);
    EXPECT_EQ(clamp<std::int64_t>(12, 2, 1000), 12);
    EXPECT_EQ(clamp<std::int64_t>(2000, 2, 1000), 1000);
    EXPECT_EQ(clamp<std::int64_t>(1, 2, 1000), 2);
    EXPECT_EQ(clamp(nan, 0.0, 1.0), 0.0);
    EXPECT_EQ(clamp(inf, 0.0, 1.0), 1.0);
    EXPECT_EQ(clamp(-inf, 0.05, 2.0), 0.05);
    EXPECT_EQ(clamp(10.0, 0.25, 3.0), 3.0);
    EXPECT_TRUE(std::signbit(clamp(-0.0, 0.0, 1.0)));
}

TEST(DrawsTest, TieredDrawDrawsEveryTierThenPicks) {
    const std::vector<Tier> weapon_attack{{1, 10}, {1, 10}, {1, 50}, {1, 50}, {1, 100}, {1, 300}};
    Generator generator = seeded_generator("abc");
    // Drawn 9, 8, 46, 23, 100, 182; the pick takes position 1.
    EXPECT_EQ(tiered_draw(generator, weapon_attack), 8);
    auto expected = weapon_attack;
    expected.push_back({0, 5});
    EXPECT_EQ(generator.engine, test::replayed("abc", expected).engine);

    const std::vector<Tier> level_up{{0, 3}, {0, 3}, {2, 5}, {2, 5}, {4, 7}, {1, 10}};
    Generator tens = seeded_generator("abc");
    EXPECT_EQ(tiered_draw(tens, level_up, 10), 20);  // drawn 3, 2, 4, 3, 6, 1, each times 10
}

TEST(DrawsTest, VariedValueMultipliesInOrderAndTruncatesTowardZero) {
    // Seed "507" draws -92 first: factor 0.07999999999999996 with s = 1.0.
    Generator generator = seeded_generator("507");
    EXPECT_EQ(varied_value(generator, 100, 1.0, 1.0), 7);
    Generator negative = seeded_generator("507");
    EXPECT_EQ(varied_value(negative, -100, 1.0, std::nullopt), -7);
    Generator unchanged = seeded_generator("507");
    EXPECT_EQ(varied_value(unchanged, 123, 0.0, 2.0), 246);
    EXPECT_EQ(unchanged.engine, test::replayed("507", {{-100, 100}}).engine);
    EXPECT_EQ(truncate_toward_zero(-7.9), -7);
    EXPECT_EQ(truncate_toward_zero(7.9), 7);
}

TEST(DrawsTest, PriceRuleDrawsOnlyWhatItsFlagsAsk) {
    const PriceSettings off{false, 2, 1.0};
    const PriceSettings on{true, 2, 1.0};
    const PriceSettings steady{true, 2, 0.0};

    Generator untouched = seeded_generator("a/b");
    EXPECT_EQ(price_rule(untouched, 500, true, off), 500);
    EXPECT_EQ(untouched.engine, seeded_generator("a/b").engine);

    Generator lowered = seeded_generator("a/b");  // draws -16: bound 420
    EXPECT_EQ(price_rule(lowered, 500, false, on), 420);
    EXPECT_EQ(lowered.engine, test::replayed("a/b", {{-100, 100}}).engine);

    Generator raised = seeded_generator("abc");  // draws 97: bound 985 keeps the price
    EXPECT_EQ(price_rule(raised, 500, false, on), 500);
    Generator floor = seeded_generator("abc");
    EXPECT_EQ(price_rule(floor, 1, false, steady), 2);

    // Shuffle: tiers give 5316834, k = 73, so 38812888; the bound draws 15.
    Generator shuffled = seeded_generator("a/b");
    EXPECT_EQ(price_rule(shuffled, 500, true, on), 38812888);
    EXPECT_EQ(shuffled.engine,
              test::replayed("a/b", {{10, 1000}, {10, 1000}, {100, 10000}, {100, 10000}, {1000, 100000},
                                  {10000, 1000000}, {100000, 10000000}, {0, 6}, {1, 100}, {-100, 100}})
                  .engine);
}

}  // namespace
