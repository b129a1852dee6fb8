/*
 * Picks the charts a table gets and gathers the numbers they draw. append_table_charts calls
 * chart_columns once per kind of column, and a kind with nothing to draw gets no chart.
 * chart_columns finds the columns of the kind, then walks the records and keeps the values that
 * pass fits_chart. The SVG text is appended to `out` by the functions of chart_parts.h.
 */
#include "report/charts.h"

#include <cmath>

#include "report/chart_parts.h"
#include "report/numbers.h"

// Both sides must pass: a value with only one drawable side is dropped whole, which keeps a
// column's before and after lists equally long.
bool fits_chart(const ValueChange& value, ColumnKind kind) {
    if (is_identifier(kind)) return is_integer(value.before) && is_integer(value.after);
    return std::isfinite(value.before) && std::isfinite(value.after);
}

std::vector<ChartColumn> chart_columns(const TableChanges& table, const std::vector<std::string>& columns,
                                       ColumnKind kind) {
    std::vector<ChartColumn> result;
    std::vector<int> slot(columns.size(), -1);  // column index -> index in result
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (column_kind(columns[c]) == kind) {
            slot[c] = static_cast<int>(result.size());
            result.push_back(ChartColumn{columns[c], false, {}, {}});
        }
    if (result.empty()) return result;
    for (const RecordChange& record : table.records) {
        const auto cells = record_cells(record, columns);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (!cells[c] || slot[c] < 0 || !fits_chart(*cells[c], kind)) continue;
            ChartColumn& column = result[static_cast<std::size_t>(slot[c])];
            // One decimal value marks the whole column as decimal.
            column.decimal = column.decimal || cells[c]->decimal;
            column.before.push_back(cells[c]->before);
            column.after.push_back(cells[c]->after);
        }
    }
    // Erasing waits until here because `slot` holds indexes into `result`, which an earlier erase
    // would shift.
    std::erase_if(result, [](const ChartColumn& column) { return column.before.empty(); });
    return result;
}

int append_table_charts(std::string& out, const TableChanges& table,
                        const std::vector<std::string>& columns) {
    int charts = 0;
    const std::vector<ChartColumn> amounts = chart_columns(table, columns, ColumnKind::amount);
    if (!amounts.empty()) {
        append_spread_chart(out, table, amounts);
        ++charts;
    }
    // Used only as a test: append_stock_chart gathers the values again from the records, as it
    // groups them by record name, which ChartColumn does not carry.
    if (!chart_columns(table, columns, ColumnKind::shop_slot).empty()) {
        append_stock_chart(out, table, columns);
        ++charts;
    }
    // Item tables that never change would only draw the same bars twice.
    const std::vector<ChartColumn> item_tables = chart_columns(table, columns, ColumnKind::item_table);
    bool tables_changed = false;
    // The lists are in the same record order, so one unequal pair is enough to draw all item table
    // columns.
    for (const ChartColumn& column : item_tables)
        tables_changed = tables_changed || column.before != column.after;
    if (tables_changed) {
        append_item_table_chart(out, table, item_tables);
        ++charts;
    }
    const std::vector<ChartColumn> chances = chart_columns(table, columns, ColumnKind::chance);
    if (!chances.empty()) {
        append_chance_chart(out, table, chances);
        ++charts;
    }
    return charts;
}
