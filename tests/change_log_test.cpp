/*
 * Pins the exact text of a change log: how numbers, pairs and truth values are rendered, how
 * pieces of mixed types join into one entry at the end of a run's log, and how a log's file name
 * is made from a string. Whether an entry is added at all hangs on the run's save_log option.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "pass/log_name.h"
#include "run/change_log.h"

namespace {

using namespace std::string_literals;

TEST(ChangeLogTest, DecimalsRenderAsShortestRoundTripText) {
    struct Case {
        double value;
        const char* text;
    };
    // Plain notation reaches from 0.0001 up to below 1e16; outside it an exponent of at least two
    // digits follows. Whole values keep ".0", negative zero keeps its sign, and
    // 0.07999999999999996 must not shorten to 0.08, which is another double.
    const Case cases[] = {
        {1.0, "1.0"},     {2.0, "2.0"},        {0.05, "0.05"}, {1.0 / 3.0, "0.3333333333333333"},
        {0.0001, "0.0001"}, {1e15, "1000000000000000.0"}, {1e16, "1e+16"}, {1e-05, "1e-05"},
        {1.5e-05, "1.5e-05"}, {-0.0, "-0.0"},  {-0.5, "-0.5"}, {0.0, "0.0"},  {1.62, "1.62"},
        {0.07, "0.07"},   {123456.789, "123456.789"}, {1765806075.25, "1765806075.25"},
        {1765806075.0, "1765806075.0"}, {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.07999999999999996, "0.07999999999999996"}, {1e100, "1e+100"}, {-2.5e-7, "-2.5e-07"},
    };
    for (const Case& c : cases) EXPECT_EQ(render_decimal(c.value), c.text);
}

TEST(ChangeLogTest, PairsAndIntegers) {
    EXPECT_EQ(render_pair(std::int64_t{120}, std::int64_t{96}), "[120, 96]");
    EXPECT_EQ(render_pair(std::int64_t{-7}, std::int64_t{0}), "[-7, 0]");
    EXPECT_EQ(render_pair(1.5, 0.75), "[1.5, 0.75]");
    EXPECT_EQ(render_bool(true), "True");
    EXPECT_EQ(render_bool(false), "False");
}

// Unfolds the indices into the arguments of a single call: 0, 1, 2 append 1000000000, 1000000001
// and 1000000002 as one entry. A loop would make an entry of each.
template <std::size_t... I>
void append_numbers(::Run& run, std::index_sequence<I...>) {
    append_log(run, (std::int64_t{1000000000} + static_cast<std::int64_t>(I))...);
}

// An entry is gathered in a buffer of its own before it joins the log: pieces
// longer than the buffer, and numbers that reach its end, come out whole.
TEST(ChangeLogTest, AnEntryComesOutAsItsPiecesWhateverTheirLength) {
    ::Run run;
    run.options.save_log = true;
    run.log = "header\n";
    const std::string long_name(300, 'n');
    std::string expected = "header\nName: " + long_name + "\n";
    append_log(run, "Name: ", long_name, '\n');
    for (int i = 0; i < 40; ++i) {
        // The lowest 64-bit value is written as a subtraction because its digits alone fit no long
        // long. The Field's leading 0 does not show in the text.
        append_log(run, "Stats: ", Field{0, -9223372036854775807LL - 1, 32767}, " / ", LogPair{i, -i}, " / ",
                   DecimalPair{1.5, 0.25}, ' ', std::int64_t{1234567890123}, "\n");
        expected += "Stats: [-9223372036854775808, 32767] / [" + std::to_string(i) + ", " + std::to_string(-i) +
                    "] / [1.5, 0.25] 1234567890123\n";
    }
    // Thirty numbers of ten digits in one entry: more than its buffer holds.
    append_numbers(run, std::make_index_sequence<30>());
    std::string many_pieces;
    for (int i = 0; i < 30; ++i) many_pieces += std::to_string(1000000000 + i);
    expected += many_pieces;
    EXPECT_EQ(run.log, expected);

    // The log must stay as it was, with neither the entry nor the banner added.
    run.options.save_log = false;  // a run that saves no log builds none
    append_log(run, "Name: ", long_name, '\n');
    append_banner(run, "==", "TABLE");
    EXPECT_EQ(run.log, expected);
}

// Spaces and the bytes of accented UTF-8 letters stay, and an empty string still gives a name.
TEST(ChangeLogTest, LogFileNameReplacesWhatCannotStandInAFileName) {
    EXPECT_EQ(log_file_name("a/b"), "VelmoraWii_a_b.txt");
    EXPECT_EQ(log_file_name(""), "VelmoraWii_.txt");
    EXPECT_EQ(log_file_name(" x "), "VelmoraWii_ x .txt");
    EXPECT_EQ(log_file_name("\xC3\xA9t\xC3\xA9"), "VelmoraWii_\xC3\xA9t\xC3\xA9.txt");
#ifdef _WIN32
    EXPECT_EQ(log_file_name("a\\b:c*d?e\"f<g>h|i\x01j"), "VelmoraWii_a_b_c_d_e_f_g_h_i_j.txt");
#else
    // The s suffix carries the zero byte and the b after it into the call. Backslash and colon are
    // replaced only on Windows.
    EXPECT_EQ(log_file_name("a\0b"s), "VelmoraWii_a_b.txt");
    EXPECT_EQ(log_file_name("a\\b:c"), "VelmoraWii_a\\b:c.txt");
#endif
}

}  // namespace
