// The report page on small hand-made changes: tables without records, charts,
// the header, names beside ids. A full run is checked by the scripts in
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
#include "report_support.h"

namespace {

using namespace std::string_literals;

using namespace report_support;

// Builds small RunChanges values by hand, renders them with report_html and searches the page for
// exact pieces of markup, so a changed attribute order or space fails here just as a wrong value
// does. Each test holds its own data, and they can run in any order. Charts are counted rather
// than matched, while ids are followed from a record's values to the words in its cell, with and
// without a name. A table with no records is the smallest case: it must still show its heading and
// a message.
TEST(ReportHtmlTest, ATableWithoutRecordsStillAppearsWithoutRowsOrCharts) {
    const RunChanges changes{{"Shops", "Weapon Shops", {}}};
    const std::string page = report_html({"seed", "v1-AA", "1.6", "GAME.PAC", "0011223344556677"}, changes);
    EXPECT_NE(page.find("<h2 id=\"area-1-title\">Shops</h2>"), std::string::npos);
    EXPECT_NE(page.find("Weapon Shops <span class=\"count\" data-total=\"0\">0 records</span>"),
              std::string::npos);
    EXPECT_NE(page.find("No record of this table was found"), std::string::npos);
    // Value columns come from the labels of the records, so without records only the ID column is
    // left. The body element stays, empty.
    EXPECT_NE(page.find("data-table=\"Weapon Shops\">\n<thead><tr>"
                        "<th scope=\"col\" class=\"key\" data-sort=\"text\">ID</th>"
                        "</tr></thead>\n<tbody>\n</tbody>"),
              std::string::npos);
    EXPECT_EQ(page.find("<svg"), std::string::npos);
    EXPECT_NE(spoiler_json({}, changes).find("\"table\": \"Weapon Shops\",\n          \"records\": []\n"),
              std::string::npos);
}

TEST(ReportHtmlTest, ChartsFollowWhatATableHolds) {
    struct Case {
        const char* what;
        TableChanges table;
        int charts;
    };
    // The count depends on the labels and on what changed. In the last drops case Item 1 Table
    // goes from 5 to 6, which gives one chart, and the chances give the second. With the table at
    // 5 on both sides the item going from 3 to 9 draws nothing. A NaN on one side is enough to
    // leave out the only value, and with it the chart.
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
        const std::string page = report_html({}, {c.table});
        EXPECT_EQ(occurrences(page, "<svg"), c.charts);
        EXPECT_EQ(occurrences(page, "<title>"), c.charts + 1);  // and the page's own
    }
}

TEST(ReportHtmlTest, TheHeaderSpellsOutTheSettingsAndShowsTheCheckCode) {
    const ReportHeader header{"s", "v1-AA", "1.6", "GAME.PAC", "0011223344556677", "amber-falcon-river-stone",
                              readable_settings(some_settings())};
    const std::string page = report_html(header, {});
    EXPECT_NE(page.find("<dt>Check</dt><dd><code>amber-falcon-river-stone</code></dd>"), std::string::npos);
    const std::string setting = "<span class=\"setting\">";
    // Each text runs from the area's name to the closing li, so an added, missing or reordered
    // setting breaks the match. Magic has a multiplier of 2.0 in some_settings() but is off, so
    // its line must end after "no". The negative zero has to keep its sign and its decimal.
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

// Ids stand with their names. A shop's stock reads as its two lists, the
// slots that changed marked.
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
    EXPECT_NE(page.find("<th scope=\"col\" class=\"key\" data-sort=\"text\">Before</th>"
                        "<th scope=\"col\" class=\"key\" data-sort=\"text\">After</th>"),
              std::string::npos);
    // Slot 1 goes from 46 to 27, and the mark stands only on its entry in the After list. Slot 2
    // holds 3 on both sides and is marked in neither.
    EXPECT_NE(page.find("<tr><td class=\"key\">1</td><td class=\"key\">Weapons</td>"
                        "<td class=\"key\"><ol class=\"stock\"><li>46 Iron Lance</li><li>weapon 3</li></ol></td>"
                        "<td class=\"key\"><ol class=\"stock\"><li class=\"changed\">27 Gale Axe</li><li>weapon 3</li>"
                        "</ol></td></tr>"),
              std::string::npos);
    // The item and its table share one cell, with the table in brackets on each side of the arrow.
    // data-new carries the bare new item id, 30, without any wording.
    EXPECT_NE(page.find("<tr><td class=\"key\">7</td><td class=\"key\">Cave Bat</td>"
                        "<td class=\"changed\" data-new=\"30\">12 Frost Staff (1 Weapons) \xE2\x86\x92 "
                        "item 30 (table 128)</td></tr>"),
              std::string::npos);
}

// An id that the archive's tables do not name says what it is: a shop's slot
// by the kind of stock it is in, an item by its item table.
TEST(ReportHtmlTest, AnIdWithoutANameSaysWhatItIs) {
    struct Case {
        const char* what;
        TableChanges table;
        std::string shown;
    };
    // The kind of stock goes in as the record's name. The table is "Magic Shops" for every kind,
    // even shields, so the expected word can come only from the record.
    const auto slot = [](const char* kind, double before, double after) {
        return TableChanges{"Shops", "Magic Shops", {{"1", kind, {{"Slot 1", before, after, false, true}}}}};
    };
    // Before and after are the same, so both sides of the arrow must read alike. The item needs
    // its "Item 1 Table" value beside it to supply the bracketed part.
    const auto item = [](double id, double table, std::string id_name, std::string table_name) {
        return TableChanges{"Drops",
                            "Loot Spaces",
                            {{"1",
                              "",
                              {{"Item 1", id, id, false, true, id_name, id_name},
                               {"Item 1 Table", table, table, false, true, table_name, table_name}}}}};
    };
    const std::string arrow = " \xE2\x86\x92 ";
    // In the first case the text spans the end of the Before cell and the start of the After cell,
    // which shows that 90 is unmarked and 93 marked. The item texts begin with the tag's closing
    // bracket, so nothing may stand before the id. Item 70 has a named table and stays a bare
    // number; "item" and "table" are expected where the table has no name either.
    const Case cases[] = {
        {"field magic past the archive's spells", slot("Field Magic", 90, 93),
         "<li>field magic 90</li></ol></td><td class=\"key\"><ol class=\"stock\">"
         "<li class=\"changed\">field magic 93</li>"},
        {"offense magic", slot("Offense Magic", 23, 23), "<li>offense magic 23</li>"},
        {"defense magic", slot("Defense Magic", 48, 48), "<li>defense magic 48</li>"},
        {"a shield", slot("Shields", 40, 40), "<li>shield 40</li>"},
        {"an item shop's item", slot("Items", 45, 45), "<li>item 45</li>"},
        {"stock of no known kind stays a number", slot("", 7, 7), "<li>7</li>"},
        {"an item of table 131", item(0, 131, "", ""),
         ">item 0 (table 131)" + arrow + "item 0 (table 131)</td>"},
        {"an item of table 4", item(2, 4, "", ""), ">item 2 (table 4)" + arrow + "item 2 (table 4)</td>"},
        {"a weapon without a name keeps its table's name", item(70, 1, "", "Weapons"),
         ">70 (1 Weapons)" + arrow + "70 (1 Weapons)</td>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(report_html({}, {c.table}).find(c.shown), std::string::npos) << c.shown;
    }
}

}  // namespace
