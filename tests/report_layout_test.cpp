// The report's tables: their columns and their grouping under their areas.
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

TEST(ReportLayoutTest, ColumnsAreTheUnionOfLabelsInFirstSeenOrder) {
    // Monster drops: only real items are listed, chances only when written.
    const TableChanges drops{"Drops",
                             "Monster Drops",
                             {{"7", "", {{"Item 1", 3, 9}, {"Item 1 Table", 5, 5}, {"Chance 1", 20, 35},
                                         {"Chance 2", 0, 0}}},
                              {"8", "", {{"Item 2", 4, 4}, {"Item 2 Table", 6, 6}}},
                              {"9", "", {}}}};
    const std::vector<std::string> columns = table_columns(drops);
    EXPECT_EQ(columns, (std::vector<std::string>{"Item 1", "Item 1 Table", "Chance 1", "Chance 2", "Item 2",
                                                 "Item 2 Table"}));

    const auto cells = record_cells(drops.records[1], columns);
    ASSERT_EQ(cells.size(), columns.size());
    for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(cells[c], nullptr);
    EXPECT_EQ(cells[4], &drops.records[1].values[0]);
    EXPECT_EQ(cells[5], &drops.records[1].values[1]);

    // On the page an item shows its table in its own cell (these tables have
    // no names, so each item says what it is): the second record's row has
    // three empty cells, then its item; the third's has four.
    const std::string page = report_html({}, {drops});
    const std::string empty = "<td class=\"none\"></td>";
    EXPECT_NE(page.find("<tr><td class=\"key\">8</td>" + empty + empty + empty +
                        "<td class=\"same\" data-new=\"4\">item 4 (table 6) \xE2\x86\x92 item 4 (table 6)"
                        "</td></tr>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td class=\"key\">9</td>" + empty + empty + empty + empty + "</tr>"),
              std::string::npos);
    EXPECT_EQ(occurrences(page, "<th scope=\"col\""), 5);  // ID, Item 1, Chance 1, Chance 2, Item 2
    // An id that changed is blue and has no change in numbers; a chance is an amount.
    EXPECT_NE(page.find("<td class=\"changed\" data-new=\"9\">item 3 (table 5) \xE2\x86\x92 item 9 (table 5)</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td class=\"up\" data-new=\"35\">20 \xE2\x86\x92 35 "
                        "<span class=\"delta\">+15</span></td>"),
              std::string::npos);
}

TEST(ReportLayoutTest, TablesGroupUnderTheirAreaInFirstSeenOrder) {
    const RunChanges changes{
        {"Equipment", "Weapons", {}}, {"Magic", "Field Magic", {}}, {"Equipment", "Shields", {}}};
    const std::vector<AreaTables> areas = group_by_area(changes);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].area, "Equipment");
    EXPECT_EQ(areas[0].tables, (std::vector<const TableChanges*>{&changes[0], &changes[2]}));
    EXPECT_EQ(areas[1].area, "Magic");
    EXPECT_EQ(areas[1].tables, (std::vector<const TableChanges*>{&changes[1]}));
}

}  // namespace
