/*
 * Pins how typed answers turn into values: yes or no by parity, yes or no by being non-zero, a
 * 64-bit integer and a double. The four parsers give an empty optional for text outside their
 * grammar, so a refused answer stays apart from false or zero. The tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "settings/answers.h"

namespace {

using namespace std::string_literals;

TEST(AnswersTest, YesNoIsTheParityOfAWholeNumber) {
    struct Case {
        std::string answer;
        std::optional<bool> expected;
    };
    // The 31-digit answer fits no 64-bit integer, yet its last digit still decides. \x1c and \x1f
    // are trimmed as blanks, \x85 and \xa0 are refused. A literal is split after a hex escape
    // where the next digit would otherwise join it, and the s suffix keeps the zero byte in the
    // string.
    const Case cases[] = {
        {"1", true},  {"3", true},   {"-1", true},    {"01", true},  {"+7", true},
        {"0", false}, {"2", false},  {"-2", false},   {"-0", false}, {"00", false},
        {" \t1 ", true},            {"1\r", true},    {"\x1c" "1\x1f", true},
        {"123456789012345678901234567890123", true},  {"-98765432109876543210", false},
        {"", std::nullopt},         {" ", std::nullopt},      {"yes", std::nullopt},
        {"1.0", std::nullopt},      {"0x1", std::nullopt},    {"1_0", std::nullopt},
        {"+", std::nullopt},        {"--1", std::nullopt},    {"1 1", std::nullopt},
        {"\x85" "1", std::nullopt}, {"1\xa0", std::nullopt},  {"1\0"s, std::nullopt},
        {"\xd9\xa1", std::nullopt},  // ARABIC-INDIC DIGIT ONE is not a digit here
    };
    for (const Case& c : cases) EXPECT_EQ(parse_yes_no(c.answer), c.expected) << c.answer;
}

// "2" is yes here, though no by parity; a zero stays no with a sign or extra digits.
TEST(AnswersTest, NonZeroIsYesForEveryIntegerButZero) {
    EXPECT_EQ(parse_non_zero("2"), true);
    EXPECT_EQ(parse_non_zero("-1"), true);
    EXPECT_EQ(parse_non_zero("0"), false);
    EXPECT_EQ(parse_non_zero("00"), false);
    EXPECT_EQ(parse_non_zero("-0"), false);
    EXPECT_EQ(parse_non_zero("+0"), false);
    EXPECT_EQ(parse_non_zero("1.0"), std::nullopt);
    EXPECT_EQ(parse_non_zero(""), std::nullopt);
}

TEST(AnswersTest, IntegersOfAnyLengthSaturateBySign) {
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(parse_integer("007"), 7);
    EXPECT_EQ(parse_integer(" -12 "), -12);
    EXPECT_EQ(parse_integer("9223372036854775807"), highest);
    // One past the highest value: out of range clamps to the nearer end and is not refused.
    EXPECT_EQ(parse_integer("9223372036854775808"), highest);
    EXPECT_EQ(parse_integer("-9223372036854775808"), lowest);
    EXPECT_EQ(parse_integer("-99999999999999999999999999"), lowest);
    EXPECT_EQ(parse_integer("2.5"), std::nullopt);
    EXPECT_EQ(parse_integer("1e3"), std::nullopt);
}

TEST(AnswersTest, DecimalsFollowTheGrammarAndRoundToNearest) {
    struct Case {
        std::string answer;
        double expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Compared exactly, without tolerance. 1e-400 underflows to zero, and an exponent too long for
    // an integer still gives zero after a zero mantissa.
    const Case cases[] = {
        {"1.5", 1.5},       {"  1.5\t", 1.5}, {"+2", 2.0},     {"-0.5", -0.5}, {".5", 0.5},
        {"5.", 5.0},        {"1e3", 1000.0},  {"1E+3", 1000.0}, {"25e-1", 2.5}, {"0.00001", 1e-05},
        {"inf", inf},       {"-Infinity", -inf}, {"INF", inf}, {"1e400", inf}, {"-1e400", -inf},
        {"1e-400", 0.0},    {"4.9e-324", 5e-324}, {"1e99999999999999999999", inf},
        {"0e99999999999999999999", 0.0}, {"0.1", 0.1}, {"1\r", 1.0},
    };
    for (const Case& c : cases) {
        const auto value = parse_decimal(c.answer);
        ASSERT_TRUE(value.has_value()) << c.answer;
        EXPECT_EQ(*value, c.expected) << c.answer;
    }
    // These stand outside the table because -0.0 equals 0.0 and NaN equals nothing, itself
    // included.
    EXPECT_TRUE(std::signbit(*parse_decimal("-0")));
    EXPECT_TRUE(std::isnan(*parse_decimal("nan")));
    EXPECT_TRUE(std::isnan(*parse_decimal("-NaN")));

    for (const std::string bad : {"", " ", ".", "e5", "1e", "1e+", "1,5", "0x1p3", "1.5.2", "infinit",
                                  "nan(1)", "1_000", "+-1", "1 5", "- 1", "\xa0" "1"})
        EXPECT_EQ(parse_decimal(bad), std::nullopt) << bad;
}

}  // namespace
