// {fmt} and fast_float against the C++ library's to_chars and from_chars,
// which the tool used before them and which the WebAssembly C++ library
// lacks: the same shortest digits, the same fixed text, the same doubles
// read back and the same texts refused as out of range.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "game/decimal_text.h"

namespace {

double double_of(std::uint64_t bits) {
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Edge values, then random ones: any bit pattern, decimals of a few digits
// as answers hold them, halves and quarters (ties for fixed text), and
// whole numbers of every size.
std::vector<double> sample_values() {
    std::vector<double> values = {0.0, 5e-324, 2.2250738585072009e-308, 2.2250738585072014e-308, 0.1, 0.125,
                                  0.25, 2.5, 1.0 / 3.0, 1e15, 1e16, 1e22, 1e23, 9007199254740993.0,
                                  1.7976931348623157e308, 0.30000000000000004};
    std::mt19937_64 random(20);
    for (int i = 0; i < 50000; ++i) {
        const double bits = double_of(random());
        if (std::isfinite(bits)) values.push_back(std::fabs(bits));
        values.push_back(static_cast<double>(random() % 100000) / 1000.0);
        values.push_back(static_cast<double>(random() % 4096) / 8.0);
        values.push_back(static_cast<double>(random() >> (random() % 64)));
    }
    return values;
}

// The library's shortest digits, taken from its scientific form d.ddde±x.
ShortestDigits library_shortest(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    const std::size_t e_at = text.find('e');
    std::string digits = text.substr(0, e_at);
    if (digits.size() > 1) digits.erase(1, 1);
    return {digits, std::stoi(text.substr(e_at + 1))};
}

std::string library_fixed(double value, int fraction_digits) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, fraction_digits);
    return std::string(buffer, result.ptr);
}

TEST(DecimalTextTest, ShortestDigitsAreTheLibrarysShortestRoundTrip) {
    EXPECT_EQ(shortest_digits(0.15).digits, "15");
    EXPECT_EQ(shortest_digits(0.15).exponent, -1);
    EXPECT_EQ(shortest_digits(-1200.0).digits, "12");
    EXPECT_EQ(shortest_digits(-1200.0).exponent, 3);
    for (const double value : sample_values()) {
        const ShortestDigits ours = shortest_digits(value), library = library_shortest(value);
        ASSERT_EQ(ours.digits, library.digits) << value;
        ASSERT_EQ(ours.exponent, library.exponent) << value;
    }
}

TEST(DecimalTextTest, FixedTextIsTheLibrarysFixedText) {
    EXPECT_EQ(fixed_text(0.125, 2), "0.12");  // the tie goes to the even digit
    EXPECT_EQ(fixed_text(-2.25, 1), "-2.2");
    EXPECT_EQ(fixed_text(-0.0, 1), "-0.0");
    for (const double value : sample_values()) {
        if (value > 1e20) continue;  // no change or coordinate is that large
        for (const int digits : {0, 1, 2, 17})
            for (const double signed_value : {value, -value})
                ASSERT_EQ(fixed_text(signed_value, digits), library_fixed(signed_value, digits))
                    << signed_value << " with " << digits;
    }
}

TEST(DecimalTextTest, ReadingGivesTheLibrarysDoubleOrItsError) {
    std::vector<std::string> texts = {"0",      "-0.0",   "1e400", "-1e400", "1e-400", "0e999", "2e-324",
                                      "3e-324", "1e-310", ".5",    "5.",     "inf",    "-infinity", "nan",
                                      "+1",     "",       "e5",    "1e",     "1.7976931348623159e308",
                                      "2.4703282292062328e-324", "00001e-400", "0.000"};
    for (const double value : sample_values()) {
        const ShortestDigits shortest = shortest_digits(value);
        texts.push_back(shortest.digits + "e" + std::to_string(shortest.exponent));
        texts.push_back(library_fixed(value, 17).substr(0, 40));
    }
    for (const std::string& text : texts) {
        double ours = -7.0, library = -7.0;
        const char* const end = text.data() + text.size();
        const auto our_result = decimal_from_chars(text.data(), end, ours);
        const auto library_result = std::from_chars(text.data(), end, library);
        ASSERT_EQ(our_result.ec, library_result.ec) << text;
        ASSERT_EQ(our_result.ptr, library_result.ptr) << text;
        if (std::isnan(library)) {
            ASSERT_TRUE(std::isnan(ours)) << text;
        } else {
            ASSERT_EQ(std::signbit(ours), std::signbit(library)) << text;
            ASSERT_EQ(ours, library) << text;
        }
    }
}

}  // namespace
