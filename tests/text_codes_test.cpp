// The text codes that every layer shares, checked against RFC 4648's
// examples and hand-worked values.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/text_codes.h"

namespace {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(TextCodesTest, Base64AndBase64urlFollowRfc4648) {
    struct Case {
        std::string_view bytes, padded, url;
    };
    const Case cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {"\xfb\xff\xfe", "+//+", "-__-"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base64(bytes_of(c.bytes)), c.padded) << c.bytes;
        EXPECT_EQ(base64url(bytes_of(c.bytes)), c.url) << c.bytes;
        const Base64urlRead read = read_base64url(c.url);
        EXPECT_EQ(read.fault, Base64urlRead::Fault::none) << c.url;
        EXPECT_EQ(read.bytes, bytes_of(c.bytes)) << c.url;
    }
}

TEST(TextCodesTest, ReadingBase64urlNamesItsFault) {
    struct Case {
        std::string_view text;
        Base64urlRead::Fault fault;
        std::size_t at;
    };
    const Case cases[] = {
        {"Zm9vY", Base64urlRead::Fault::length, 0},
        {"Zm+v", Base64urlRead::Fault::character, 2},
        {"Zg=", Base64urlRead::Fault::character, 2},
        {"Zh", Base64urlRead::Fault::end, 0},  // 'h' leaves bits set past the byte
    };
    for (const Case& c : cases) {
        const Base64urlRead read = read_base64url(c.text);
        EXPECT_EQ(read.fault, c.fault) << c.text;
        EXPECT_EQ(read.at, c.at) << c.text;
    }
}

TEST(TextCodesTest, HexDigitsAndJsonStrings) {
    std::string hex;
    append_hex(hex, 0x0123456789abcdefULL, 16);
    append_hex(hex, 0xab, 2, HexCase::upper);
    EXPECT_EQ(hex, "0123456789abcdefAB");
    EXPECT_EQ(hex_of(bytes_of(std::string_view("\x00\x7f\xff", 3))), "007fff");
    // Quotes, a backslash, C0, DEL and C1 escaped; a broken sequence as one
    // U+FFFD per maximal part; valid characters kept.
    EXPECT_EQ(json_string("a\"\\\n\x7f\xc2\x85\xe6\x97\xa5\xe6\x97!\xff"),
              "\"a\\\"\\\\\\u000a\\u007f\\u0085\xe6\x97\xa5\xef\xbf\xbd!\xef\xbf\xbd\"");
}

}  // namespace
