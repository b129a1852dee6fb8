// What the chart files share: the values of a table gathered column by
// column, and the chart of each kind of value. report_html uses charts.h.
#pragma once

#include <string>
#include <vector>

#include "report/table_layout.h"
#include "run/changes.h"

struct ChartColumn {
    std::string label;
    bool decimal = false;
    std::vector<double> before, after;  // of the records that have the value
};

// Amounts and chances are drawn when they are numbers, ids and item tables
// when they are whole numbers; any other value has no place on an axis.
bool fits_chart(const ValueChange& value, ColumnKind kind);

// The values of each column of `kind` that fit a chart; columns with no such
// value are left out.
std::vector<ChartColumn> chart_columns(const TableChanges& table, const std::vector<std::string>& columns,
                                       ColumnKind kind);

// Box plots of each amount before and after (spread_chart.cpp).
void append_spread_chart(std::string& out, const TableChanges& table,
                         const std::vector<ChartColumn>& amounts);

// Bar charts of counts (count_charts.cpp): how many slots hold each id,
// per kind of stock; how many items come from each item table; how many drop
// chances fall in each bin of 5 percent.
void append_stock_chart(std::string& out, const TableChanges& table,
                        const std::vector<std::string>& columns);
void append_item_table_chart(std::string& out, const TableChanges& table,
                             const std::vector<ChartColumn>& item_tables);
void append_chance_chart(std::string& out, const TableChanges& table,
                         const std::vector<ChartColumn>& chances);
