/*
 * Checks the number rules beneath the randomizers: clamping, tiered draws, varied values and the
 * price rule. Each drawing test seeds a generator, so the expected numbers belong to that seed and
 * change if the order or range of a draw changes. Where the generator's state is compared with a
 * replay of the expected ranges, a missing or additional draw fails the test even if the returned
 * value happens to be right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/draws.h"
#include "draw_replay.h"

namespace {

TEST(DrawsTest, ClampFollowsItsFourSteps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // With the limits crossed, the lower one wins: 5 gives 10, not 3.
    EXPECT_EQ(clamp<std::int64_t>(5, 10, 3), 10);
    EXPECT_EQ(clamp<std::int64_t>(12, 2, 1000), 12);
    EXPECT_EQ(clamp<std::int64_t>(2000, 2, 1000), 1000);
    EXPECT_EQ(clamp<std::int64_t>(1, 2, 1000), 2);
    EXPECT_EQ(clamp(nan, 0.0, 1.0), 0.0);
    EXPECT_EQ(clamp(inf, 0.0, 1.0), 1.0);
    EXPECT_EQ(clamp(-inf, 0.05, 2.0), 0.05);
    EXPECT_EQ(clamp(10.0, 0.25, 3.0), 3.0);
    // -0.0 equals the lower limit, so it passes through unchanged. EXPECT_EQ treats both zeros as
    // equal, hence the look at the sign bit.
    EXPECT_TRUE(std::signbit(clamp(-0.0, 0.0, 1.0)));
}

TEST(DrawsTest, TieredDrawDrawsEveryTierThenPicks) {
    const std::vector<Tier> weapon_attack{{1, 10}, {1, 10}, {1, 50}, {1, 50}, {1, 100}, {1, 300}};
    Generator generator = seeded_generator("abc");
    // Drawn 9, 8, 46, 23, 100, 182; the pick takes position 1.
    EXPECT_EQ(tiered_draw(generator, weapon_attack), 8);
    auto expected = weapon_attack;
    // The pick is itself a draw, over positions 0 to 5 of the six drawn values.
    expected.push_back({0, 5});
    EXPECT_EQ(generator.engine, test::replayed("abc", expected).engine);

    const std::vector<Tier> level_up{{0, 3}, {0, 3}, {2, 5}, {2, 5}, {4, 7}, {1, 10}};
    Generator tens = seeded_generator("abc");
    EXPECT_EQ(tiered_draw(tens, level_up, 10), 20);  // drawn 3, 2, 4, 3, 6, 1, each times 10
}

TEST(DrawsTest, VariedValueMultipliesInOrderAndTruncatesTowardZero) {
    // Seed "507" draws -92 first: factor 0.07999999999999996 with s = 1.0.
    Generator generator = seeded_generator("507");
    // 100 times the factor is just under 8, so truncating gives 7 where rounding would give 8. The
    // negative case below gives -7, where rounding down would give -8.
    EXPECT_EQ(varied_value(generator, 100, 1.0, 1.0), 7);
    Generator negative = seeded_generator("507");
    EXPECT_EQ(varied_value(negative, -100, 1.0, std::nullopt), -7);
    Generator unchanged = seeded_generator("507");
    // A variance of 0 leaves the factor at 1, so 123 times 2 is 246, but the draw is still made.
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
    // Disabled prices win over the shuffle argument: the price comes back as it was and nothing is
    // drawn.
    EXPECT_EQ(price_rule(untouched, 500, true, off), 500);
    EXPECT_EQ(untouched.engine, seeded_generator("a/b").engine);

    Generator lowered = seeded_generator("a/b");  // draws -16: bound 420
    EXPECT_EQ(price_rule(lowered, 500, false, on), 420);
    EXPECT_EQ(lowered.engine, test::replayed("a/b", {{-100, 100}}).engine);

    Generator raised = seeded_generator("abc");  // draws 97: bound 985 keeps the price
    EXPECT_EQ(price_rule(raised, 500, false, on), 500);
    Generator floor = seeded_generator("abc");
    // A variance of 0 makes the bound the price itself, 1, and the minimum then lifts it to 2.
    EXPECT_EQ(price_rule(floor, 1, false, steady), 2);

    // Shuffle: tiers give 5316834, k = 73, so 38812888; the bound draws 15.
    Generator shuffled = seeded_generator("a/b");
    // k counts in tenths: 5316834 * 73 / 10 is 38812888.2, cut to a whole number. The bound is 15
    // percent above that, so it does not lower the price.
    EXPECT_EQ(price_rule(shuffled, 500, true, on), 38812888);
    EXPECT_EQ(shuffled.engine,
              test::replayed("a/b", {{10, 1000}, {10, 1000}, {100, 10000}, {100, 10000}, {1000, 100000},
                                  {10000, 1000000}, {100000, 10000000}, {0, 6}, {1, 100}, {-100, 100}})
                  .engine);
}

}  // namespace
