// The report's numbers: whole numbers as integers, decimals as the change log shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "report/escape.h"
#include "report/numbers.h"
#include "report/report.h"
#include "report/table_layout.h"
#include "run/readable_settings.h"

namespace {

using namespace std::string_literals;

// Feeds single values to number_text and pairs of values to change_text and compares the whole
// text. The decimal flag picks the form: 2.0 reads "2.0" with it, while whole values without it
// read as integers. The edge cases sit where doubles and 64-bit integers stop agreeing.
TEST(ReportNumbersTest, WholeNumbersAsIntegersDecimalsAsTheLogShowsThem) {
    struct Case {
        double value;
        bool decimal;
        const char* text;
    };
    const Case cases[] = {
        {120, false, "120"},        {-24, false, "-24"},      {0, false, "0"},
        {-0.0, false, "0"},         {1e15, false, "1000000000000000"},
        {9007199254740992.0, false, "9007199254740992"},
        {-9223372036854775808.0, false, "-9223372036854775808"},
        {1.5, true, "1.5"},         {2.0, true, "2.0"},       {0.1 + 0.2, true, "0.30000000000000004"},
        {1e-05, true, "1e-05"},     {-0.5, true, "-0.5"},
        // Not whole, though not marked decimal: shown with its fraction, never cut.
        {2.5, false, "2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(number_text(c.value, c.decimal), c.text);
    }
}

TEST(ReportNumbersTest, ChangesCarryTheirSignAndNoMoreDigitsThanTheirValues) {
    const std::string minus = "\xE2\x88\x92", plus_minus = "\xC2\xB1";
    struct Case {
        double before, after;
        bool decimal;
        std::string text;
    };
    // The first case is 96 - 120 = -24, written with the sign characters above and not an ASCII
    // hyphen. From -9223372036854775808 to 0 the change is 2^63, one more than a signed 64-bit
    // integer holds but exact as a double. An unchanged decimal gives a plain 0 after its sign,
    // not 0.0.
    const Case cases[] = {
        {120, 96, false, minus + "24"},
        {96, 120, false, "+24"},
        {5, 5, false, plus_minus + "0"},
        {-30000, 30000, false, "+60000"},
        {-9223372036854775808.0, 0, false, "+9223372036854775808"},  // past int64, still exact
        {1.5, 2.35, true, "+0.85"},                                   // not 0.8500000000000001
        {2.0, 1.5, true, minus + "0.5"},
        {1.0, 2.0, true, "+1.0"},
        {1.25, 1.25, true, plus_minus + "0"},
        {1e-05, 2e-05, true, "+1e-05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(change_text(c.before, c.after, c.decimal), c.text);
    }
}

}  // namespace
