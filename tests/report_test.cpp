// The report page and the spoiler file on small hand-made changes: escaping
// of hostile text, number formats, tables without records, and tables whose
// records have different values. A full run is checked by the scripts in
// tests/report/.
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

// Passes small hand-made inputs through the escaping, number, layout and digest functions, and
// through the two writers built for the page and the spoiler file, then compares the text that
// comes back. Small functions are checked by tables of cases, the writers mostly by searching
// their output for exact pieces. The helpers here judge the output by their own rules, so an error
// in the escaping cannot hide itself. Tests share only constants and helper functions, so they
// need no order. This constant is the UTF-8 form of U+FFFD, which stands in for invalid bytes.
const std::string FFFD = "\xEF\xBF\xBD";

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF), checked byte by byte, apart from the code under test.
bool is_valid_utf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Plain char may be signed. Without the cast a byte such as 0xC3 could be negative and
        // pass the test for ASCII below.
        const auto lead = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the length: 0xC3 >> 5 is 0x6, so two bytes, and 0xF0
        // >> 3 is 0x1E, so four. A stray continuation byte such as 0x80, or 0xFF, matches no row
        // and gets 0.
        const int length = lead < 0x80          ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        // This has to come before the loop below, which reads length - 1 further bytes. For the
        // three bytes F0 9F 98 the length is 4, and 0 + 4 > 3 rejects them.
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return false;
        // The shift leaves only the payload bits of the lead: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For C3 A9 that gives 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
        std::uint32_t code_point = length == 1 ? lead : lead & (0x7Fu >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code_point = (code_point << 6) | (next & 0x3Fu);
        }
        // Indexed by length, this holds the smallest code point that needs that many bytes; entry
        // 0 is never reached, as length 0 has returned. C0 AF decodes to 0x2F, below 0x80, so it
        // is overlong. ED A0 80 decodes to 0xD800, a surrogate, and F4 90 80 80 to 0x110000, past
        // the end.
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
        if (code_point < least[length] || code_point > 0x10FFFF || surrogate) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    // The search resumes one character after the last match, so overlapping matches count too:
    // "aa" is found twice in "aaa". An empty part would match at every position, the end included.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Control bytes other than the line ends the writers put there themselves.
bool has_control_bytes(const std::string& text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A tab or carriage return counts as a control byte; only the line feed is let through.
        // Bytes of 0x80 and above are not looked at, so the C1 character U+0085 is covered by the
        // exact texts in the tests instead.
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
        // Several cases expect the same replacement characters, so the input is added to a failure
        // message to tell them apart.
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(html_text(c.bytes), c.html);
        EXPECT_EQ(json_string(c.bytes), c.json);
    }
}

TEST(ReportEscapeTest, PageAndSpoilerFileStayValidWhateverTheSeedAndNames) {
    // The s suffix keeps the length of the literal. Without it the text would end at the NUL, and
    // the escape sequence and the C1 character after it would never be tested.
    const std::string hostile = "<script>alert('x')</script>\"&\x80\xFF\x00\x1B[31m\xC2\x85"s;
    // The hostile text fills the seed, the settings code and the archive name here, and the id and
    // name of the record below, so it reaches both the header and the tables.
    const ReportHeader header{hostile, hostile, "1.6", hostile, "0011223344556677"};
    RunChanges changes{{"Equipment", "Weapons", {{hostile, hostile, {{"Price", 120, 96, false}}}}}};

    const std::string page = report_html(header, changes);
    EXPECT_TRUE(is_valid_utf8(page));
    EXPECT_FALSE(has_control_bytes(page));
    // The search includes the call after the tag, so it looks for the hostile text itself and not
    // for just any script element.
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    // 0x80 and 0xFF cannot begin a sequence and become one U+FFFD each. The brackets and letters
    // after the escape byte are ordinary text and stay, harmless once that byte is spelled out.
    EXPECT_NE(page.find("<code>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&quot;&amp;" + FFFD + FFFD +
                        "\\x00\\x1b[31m\\xc2\\x85</code>"),
              std::string::npos);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);

    const std::string json = spoiler_json(header, changes);
    EXPECT_TRUE(is_valid_utf8(json));
    EXPECT_FALSE(has_control_bytes(json));
    // The same seed in JSON keeps its angle brackets and single quotes, and only the double quote
    // gets a backslash.
    EXPECT_NE(json.find("\"seed\": \"<script>alert('x')</script>\\\"&" + FFFD + FFFD +
                        "\\u0000\\u001b[31m\\u0085\""),
              std::string::npos);
}

TEST(ReportNumbersTest, WholeNumbersAsIntegersDecimalsAsTheLogShowsThem) {
    struct Case {
        double value;
        bool decimal;
        const char* text;
    };
    // The flag matters for whole values: 2.0 marked decimal keeps its ".0", while 120 without the
    // mark has none. Negative zero loses its sign as an integer. The two largest magnitudes are
    // 2^53 and 2^63, the latter negative and the lowest value a signed 64-bit integer can hold.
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
    // A change uses the real minus sign U+2212 and the plus-minus sign U+00B1, whereas number_text
    // writes a negative value with an ASCII hyphen. The two must not be swapped in expected texts.
    const std::string minus = "\xE2\x88\x92", plus_minus = "\xC2\xB1";
    struct Case {
        double before, after;
        bool decimal;
        std::string text;
    };
    // Decimal changes are cut to the digits of their values: 2.35 - 1.5 has a stray last digit as
    // a double, and two decimals give +0.85. A whole change of marked decimals keeps ".0", but no
    // change at all is a bare 0.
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

TEST(ReportLayoutTest, ColumnsAreTheUnionOfLabelsInFirstSeenOrder) {
    // Monster drops: only real items are listed, chances only when written.
    const TableChanges drops{"Drops",
                             "Monster Drops",
                             {{"7", "", {{"Item 1", 3, 9}, {"Item 1 Table", 5, 5}, {"Chance 1", 20, 35},
                                         {"Chance 2", 0, 0}}},
                              {"8", "", {{"Item 2", 4, 4}, {"Item 2 Table", 6, 6}}},
                              {"9", "", {}}}};
    // Record 7 brings the first four labels, record 8 adds its two after them, and record 9 adds
    // nothing. The order is that of first sight, not of the alphabet or the numbers.
    const std::vector<std::string> columns = table_columns(drops);
    EXPECT_EQ(columns, (std::vector<std::string>{"Item 1", "Item 1 Table", "Chance 1", "Chance 2", "Item 2",
                                                 "Item 2 Table"}));

    const auto cells = record_cells(drops.records[1], columns);
    // An assertion that stops the test, because the lines below index up to cell 5.
    ASSERT_EQ(cells.size(), columns.size());
    for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(cells[c], nullptr);
    // The cells are pointers to the values inside drops, not copies, so the table must outlive
    // them. A null pointer marks a label the record lacks.
    EXPECT_EQ(cells[4], &drops.records[1].values[0]);
    EXPECT_EQ(cells[5], &drops.records[1].values[1]);

    // On the page an item shows its table in its own cell: the second
    // record's row has three empty cells, then its item; the third's has four.
    const std::string page = report_html({}, {drops});
    // The six labels make four value cells, as each item takes in its table. A record without
    // values still fills every column with an empty cell, which keeps the row aligned with the
    // header.
    const std::string empty = "<td class=\"none\"></td>";
    EXPECT_NE(page.find("<tr><td class=\"key\">8</td>" + empty + empty + empty +
                        "<td class=\"same\" data-new=\"4\">4 (6) \xE2\x86\x92 4 (6)</td></tr>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td class=\"key\">9</td>" + empty + empty + empty + empty + "</tr>"),
              std::string::npos);
    EXPECT_EQ(occurrences(page, "<th scope=\"col\""), 5);  // ID, Item 1, Chance 1, Chance 2, Item 2
    // An id that changed is blue and has no change in numbers; a chance is an amount.
    EXPECT_NE(page.find("<td class=\"changed\" data-new=\"9\">3 (5) \xE2\x86\x92 9 (5)</td>"), std::string::npos);
    // The cell shows both values and the signed difference, 35 - 20 = +15. data-new holds the new
    // value alone.
    EXPECT_NE(page.find("<td class=\"up\" data-new=\"35\">20 \xE2\x86\x92 35 "
                        "<span class=\"delta\">+15</span></td>"),
              std::string::npos);
}

TEST(ReportLayoutTest, TablesGroupUnderTheirAreaInFirstSeenOrder) {
    // Magic stands between the two Equipment tables, so grouping only neighbours would give three
    // areas instead of two.
    const RunChanges changes{
        {"Equipment", "Weapons", {}}, {"Magic", "Field Magic", {}}, {"Equipment", "Shields", {}}};
    const std::vector<AreaTables> areas = group_by_area(changes);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].area, "Equipment");
    // The addresses are compared, not the contents: the groups point into changes, which has to
    // stay alive and unmoved while they are used.
    EXPECT_EQ(areas[0].tables, (std::vector<const TableChanges*>{&changes[0], &changes[2]}));
    EXPECT_EQ(areas[1].area, "Magic");
    EXPECT_EQ(areas[1].tables, (std::vector<const TableChanges*>{&changes[1]}));
}

TEST(ReportHtmlTest, ATableWithoutRecordsStillAppearsWithoutRowsOrCharts) {
    const RunChanges changes{{"Shops", "Weapon Shops", {}}};
    const std::string page = report_html({"seed", "v1-AA", "1.6", "GAME.PAC", "0011223344556677"}, changes);
    EXPECT_NE(page.find("<h2 id=\"area-1-title\">Shops</h2>"), std::string::npos);
    EXPECT_NE(page.find("Weapon Shops <span class=\"count\" data-total=\"0\">0 records</span>"),
              std::string::npos);
    EXPECT_NE(page.find("No record of this table was found"), std::string::npos);
    // With no records there are no labels to make columns from, so the header row has the ID alone
    // and the body has no rows.
    EXPECT_NE(page.find("data-table=\"Weapon Shops\">\n<thead><tr>"
                        "<th scope=\"col\" class=\"key\" data-sort=\"text\">ID</th>"
                        "</tr></thead>\n<tbody>\n</tbody>"),
              std::string::npos);
    EXPECT_EQ(page.find("<svg"), std::string::npos);
    // The match includes the indentation and the line end after the brackets, so the empty list
    // must stay on one line and be the last key of its table.
    EXPECT_NE(spoiler_json({}, changes).find("\"table\": \"Weapon Shops\",\n          \"records\": []\n"),
              std::string::npos);
}

TEST(ReportHtmlTest, ChartsFollowWhatATableHolds) {
    struct Case {
        const char* what;
        TableChanges table;
        int charts;
    };
    // Amounts such as Price and ATK share one chart, and a shop's slots share one. Item tables
    // count only if one of them changed, as 5 to 6 does here and 5 to 5 does not. Type is a code
    // rather than an amount, so alone it draws nothing.
    const Case cases[] = {
        {"stats: one spread chart",
         {"Equipment", "Weapons", {{"1", "Sword", {{"Price", 120, 96}, {"ATK", 10, 12}}}}},
         1},
        {"a consumable's type alone is no amount",
         {"Consumables", "Consumables", {{"1", "Herb", {{"Type", 2, 2}}}}},
         0},
        {"shop slots: one stock chart",
         {"Shops", "Item Shops", {{"1", "Items", {{"Slot 1", 3, 9}, {"Slot 2", 4, 4}}}}},
         1},
        {"item tables unchanged: no chart of them",
         {"Drops", "Loot Spaces", {{"1", "", {{"Item 1", 3, 9}, {"Item 1 Table", 5, 5}}}}},
         0},
        {"item tables changed, and chances",
         {"Drops",
          "Monster Drops",
          {{"1", "", {{"Item 1", 3, 9}, {"Item 1 Table", 5, 6}, {"Chance 1", 5, 10}, {"Chance 2", 0, 0}}}}},
         2},
        {"a value that is not a number is left off the chart",
         {"Magic", "Field Magic", {{"1", "Mist", {{"Potency", std::nan(""), 1.5, true}}}}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The braces turn the one table into a whole run, so charts of other tables cannot add to
        // the count.
        const std::string page = report_html({}, {c.table});
        EXPECT_EQ(occurrences(page, "<svg"), c.charts);
        EXPECT_EQ(occurrences(page, "<title>"), c.charts + 1);  // and the page's own
    }
}

// Equipment and prices on, with decimals the change log shows in its own
// way; every other area off.
RunOptions some_settings() {
    RunOptions o;
    // The values follow the order of the fields: on, shuffle, multiplier, then the weapon, shield
    // and accessory variances. 1e-05 and -0.0 are there for their unusual text forms, which both
    // writers must keep.
    o.equipment = {true, true, 1.5, 0.1, 1e-05, -0.0};
    // The minimum comes before the variance here, while the page and the spoiler file show the
    // variance first.
    o.prices = {true, 7, 0.5};
    o.magic.multiplier = 2.0;  // an area that is off shows none of its values
    o.exploits = true;
    return o;
}

TEST(ReportSpoilerJsonTest, PinsTheWholeFileOfASmallRun) {
    // The quote inside the seed makes the expected file show it escaped, as s\"1.
    const ReportHeader header{"s\"1",     "v1-AA", "1.6", "GAME.PAC", "0011223344556677", "amber-falcon-river-stone",
                              readable_settings(some_settings())};
    const RunChanges changes{
        {"Magic", "Field Magic", {{"56", "Mist", {{"Price", 120, 96}, {"Potency", 1.5, 2.0, true}}}}},
        {"Magic", "Defense Magic", {}},
        {"Drops", "Monster Drops", {{"7", "", {}}}},
        {"Drops",
         "Loot Spaces",
         {{"1",
           "",
           {{"Item 1", 12, 30, false, true, "Iron Lance", ""}, {"Item 1 Table", 1, 128, false, true, "Weapons", ""}}}}},
    };
    // The raw string begins right at the opening brace and ends after a line break, so the file
    // must start without a blank line and finish with one line end. Both Magic tables appear under
    // one area, and the empty ones keep their "records" or "values" key with an empty list.
    EXPECT_EQ(spoiler_json(header, changes), R"({
  "schema_version": 1,
  "tool": "velmora-randomizer",
  "version": "1.6",
  "seed": "s\"1",
  "settings": "v1-AA",
  "readable_settings": {
    "equipment": {"enabled": true, "shuffle": true, "multiplier": "1.5", "weapon_variance": "0.1", "shield_variance": "1e-05", "accessory_variance": "-0.0"},
    "magic": {"enabled": false},
    "classes": {"enabled": false},
    "monsters": {"enabled": false},
    "consumables": {"enabled": false},
    "shops": {"enabled": false},
    "drops": {"enabled": false},
    "prices": {"enabled": true, "variance": "0.5", "minimum": 7},
    "exploits": true
  },
  "check_code": "amber-falcon-river-stone",
  "archive": "GAME.PAC",
  "tables_digest": "0011223344556677",
  "areas": [
    {
      "area": "Magic",
      "tables": [
        {
          "table": "Field Magic",
          "records": [
            {
              "id": "56",
              "name": "Mist",
              "values": [
                {"label": "Price", "before": 120, "after": 96},
                {"label": "Potency", "before": 1.5, "after": 2.0}
              ]
            }
          ]
        },
        {
          "table": "Defense Magic",
          "records": []
        }
      ]
    },
    {
      "area": "Drops",
      "tables": [
        {
          "table": "Monster Drops",
          "records": [
            {
              "id": "7",
              "name": "",
              "values": []
            }
          ]
        },
        {
          "table": "Loot Spaces",
          "records": [
            {
              "id": "1",
              "name": "",
              "values": [
                {"label": "Item 1", "before": 12, "after": 30, "before_name": "Iron Lance", "after_name": ""},
                {"label": "Item 1 Table", "before": 1, "after": 128, "before_name": "Weapons", "after_name": ""}
              ]
            }
          ]
        }
      ]
    }
  ]
}
)");
    // Without changes the areas collapse to a pair of brackets on one line. The header before them
    // is cut off, so this check does not depend on its fields.
    EXPECT_EQ(spoiler_json({}, {}).substr(spoiler_json({}, {}).find("\"areas\"")), "\"areas\": []\n}\n");
}

TEST(ReportHtmlTest, TheHeaderSpellsOutTheSettingsAndShowsTheCheckCode) {
    const ReportHeader header{"s", "v1-AA", "1.6", "GAME.PAC", "0011223344556677", "amber-falcon-river-stone",
                              readable_settings(some_settings())};
    const std::string page = report_html(header, {});
    EXPECT_NE(page.find("<dt>Check</dt><dd><code>amber-falcon-river-stone</code></dd>"), std::string::npos);
    const std::string setting = "<span class=\"setting\">";
    // Every expected line closes its li, so nothing may follow the last setting. That is how the
    // Magic line proves its multiplier stays hidden while the area is off.
    for (const std::string& shown :
         {"<li><strong>Equipment</strong> " + setting + "Randomized: <b>yes</b></span> " + setting +
              "Seriously Randomized: <b>yes</b></span> " + setting +
              "Equipment Strength Multiplier: <b>1.5</b></span> " + setting +
              "Weapon Strength Variance: <b>0.1</b></span> " + setting +
              "Shield Strength Variance: <b>1e-05</b></span> " + setting +
              "Accessory Strength Variance: <b>-0.0</b></span></li>",
          "<li><strong>Magic</strong> " + setting + "Randomized: <b>no</b></span></li>",
          "<li><strong>Prices</strong> " + setting + "Randomized: <b>yes</b></span> " + setting +
              "Price Variance: <b>0.5</b></span> " + setting + "Minimum Price: <b>7</b></span></li>",
          "<li><strong>Exploits</strong> " + setting + "Allowed: <b>yes</b></span></li>"})
        EXPECT_NE(page.find(shown), std::string::npos) << shown;
}

// Ids stand with their names; an id no table names stands alone. A shop's
// stock reads as its two lists, the slots that changed marked.
TEST(ReportHtmlTest, NamesStandBesideIdsAndShopsListTheirStock) {
    const RunChanges changes{
        {"Shops",
         "Weapon Shops",
         {{"1",
           "Weapons",
           {{"Slot 1", 46, 27, false, true, "Iron Lance", "Gale Axe"}, {"Slot 2", 3, 3, false, true, "", ""}}}}},
        {"Drops",
         "Monster Drops",
         {{"7",
           "Cave Bat",
           {{"Item 1", 12, 30, false, true, "Frost Staff", ""}, {"Item 1 Table", 1, 128, false, true, "Weapons", ""}}}}},
    };
    const std::string page = report_html({}, changes);
    // A shop gets these two list columns in place of one column for each slot.
    EXPECT_NE(page.find("<th scope=\"col\" class=\"key\" data-sort=\"text\">Before</th>"
                        "<th scope=\"col\" class=\"key\" data-sort=\"text\">After</th>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td class=\"key\">1</td><td class=\"key\">Weapons</td>"
                        "<td class=\"key\"><ol class=\"stock\"><li>46 Iron Lance</li><li>3</li></ol></td>"
                        "<td class=\"key\"><ol class=\"stock\"><li class=\"changed\">27 Gale Axe</li><li>3</li></ol>"
                        "</td></tr>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td class=\"key\">7</td><td class=\"key\">Cave Bat</td>"
                        "<td class=\"changed\" data-new=\"30\">12 Frost Staff (1 Weapons) \xE2\x86\x92 30 (128)</td></tr>"),
              std::string::npos);
}

TEST(ReportSpoilerJsonTest, NumbersThatAreNotFiniteBecomeNull) {
    // Infinity and NaN stand on the two sides of one value, so a single record covers both kinds.
    const RunChanges changes{{"Magic", "Field Magic",
                              {{"1", "", {{"Potency", std::numeric_limits<double>::infinity(),
                                           std::nan(""), true}}}}}};
    EXPECT_NE(spoiler_json({}, changes).find("{\"label\": \"Potency\", \"before\": null, \"after\": null}"),
              std::string::npos);
}

TEST(ReportDigestTest, KeepsTheFirstEightBytesAsHex) {
    // Two bytes more than the digest keeps: 0xff and 0xee must not appear. The leading 0x00 and
    // 0x01 show that each byte keeps its leading zero.
    const std::uint8_t digest[] = {0x00, 0x01, 0xab, 0xcd, 0xef, 0x10, 0x7f, 0x80, 0xff, 0xee};
    EXPECT_EQ(short_digest(digest), "0001abcdef107f80");
    // Input shorter than eight bytes is written as far as it goes, without padding.
    EXPECT_EQ(short_digest(std::span<const std::uint8_t>(digest, 3)), "0001ab");
    EXPECT_EQ(short_digest({}), "");
}

}  // namespace
