// The short digest the report shows of an archive's SHA-256.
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

// Checks that short_digest writes at most the first eight bytes of its input as lowercase hex, two
// digits a byte: ten bytes give sixteen digits, three give six, and an empty span gives an empty
// text.
TEST(ReportDigestTest, KeepsTheFirstEightBytesAsHex) {
    const std::uint8_t digest[] = {0x00, 0x01, 0xab, 0xcd, 0xef, 0x10, 0x7f, 0x80, 0xff, 0xee};
    EXPECT_EQ(short_digest(digest), "0001abcdef107f80");
    EXPECT_EQ(short_digest(std::span<const std::uint8_t>(digest, 3)), "0001ab");
    EXPECT_EQ(short_digest({}), "");
}

}  // namespace
