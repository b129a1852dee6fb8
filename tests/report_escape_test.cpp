// The report page and the spoiler file keep hostile text escaped and valid UTF-8.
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

const std::string FFFD = "\xEF\xBF\xBD";

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF), checked byte by byte, apart from the code under test.
bool is_valid_utf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80          ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return false;
        std::uint32_t code_point = length == 1 ? lead : lead & (0x7Fu >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code_point = (code_point << 6) | (next & 0x3Fu);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
        if (code_point < least[length] || code_point > 0x10FFFF || surrogate) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// Control bytes other than the line ends the writers put there themselves.
bool has_control_bytes(const std::string& text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
    }
    return false;
}

TEST(ReportEscapeTest, HostileTextBecomesSafeValidUtf8) {
    struct Case {
        std::string bytes;
        std::string html;
        std::string json;
    };
    const Case cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
         "\"<script>alert(1)</script>\""},
        {"a&b\"c'd", "a&amp;b&quot;c&#39;d", "\"a&b\\\"c'd\""},
        {"back\\slash", "back\\slash", "\"back\\\\slash\""},
        {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80",
         "\"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\""},
        // Invalid UTF-8: one U+FFFD for each maximal part that could have
        // begun a valid sequence, as browsers and Python decode it.
        {"a\x80z", "a" + FFFD + "z", "\"a" + FFFD + "z\""},
        {"\xFF\xFE", FFFD + FFFD, "\"" + FFFD + FFFD + "\""},
        {"a\xE0\xA0z", "a" + FFFD + "z", "\"a" + FFFD + "z\""},             // cut-off 3-byte sequence
        {"\xF0\x9F\x98", FFFD, "\"" + FFFD + "\""},                         // cut off at the end
        {"\xC0\xAF", FFFD + FFFD, "\"" + FFFD + FFFD + "\""},               // overlong '/'
        {"\xED\xA0\x80", FFFD + FFFD + FFFD, "\"" + FFFD + FFFD + FFFD + "\""},  // a surrogate
        {"\xF4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD,  // past U+10FFFF
         "\"" + FFFD + FFFD + FFFD + FFFD + "\""},
        // Control characters: C0 (NUL included), DEL and C1 (U+0085 here).
        {"a\0b"s, "a\\x00b", "\"a\\u0000b\""},
        {"\x01\t\n\x1F\x7F", "\\x01\\x09\\x0a\\x1f\\x7f", "\"\\u0001\\u0009\\u000a\\u001f\\u007f\""},
        {"\xC2\x85", "\\xc2\\x85", "\"\\u0085\""},
        {"", "", "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(html_text(c.bytes), c.html);
        EXPECT_EQ(json_string(c.bytes), c.json);
    }
}

TEST(ReportEscapeTest, PageAndSpoilerFileStayValidWhateverTheSeedAndNames) {
    const std::string hostile = "<script>alert('x')</script>\"&\x80\xFF\x00\x1B[31m\xC2\x85"s;
    const ReportHeader header{hostile, hostile, "1.6", hostile, "0011223344556677"};
    RunChanges changes{{"Equipment", "Weapons", {{hostile, hostile, {{"Price", 120, 96, false}}}}}};

    const std::string page = report_html(header, changes);
    EXPECT_TRUE(is_valid_utf8(page));
    EXPECT_FALSE(has_control_bytes(page));
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_NE(page.find("<code>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&quot;&amp;" + FFFD + FFFD +
                        "\\x00\\x1b[31m\\xc2\\x85</code>"),
              std::string::npos);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);

    const std::string json = spoiler_json(header, changes);
    EXPECT_TRUE(is_valid_utf8(json));
    EXPECT_FALSE(has_control_bytes(json));
    EXPECT_NE(json.find("\"seed\": \"<script>alert('x')</script>\\\"&" + FFFD + FFFD +
                        "\\u0000\\u001b[31m\\u0085\""),
              std::string::npos);
}

}  // namespace
