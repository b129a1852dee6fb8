/*
 * Turns recorded changes into the shape of a report: areas, then columns, then cells. Areas and
 * cells only point into the caller's data, which must outlive them and stay unmodified. Cell c of
 * a row belongs to column c of the list passed in, and a column's kind is read from the wording of
 * its label alone.
 */
#include "report/table_layout.h"

#include <unordered_map>

std::vector<AreaTables> group_by_area(const RunChanges& changes) {
    std::vector<AreaTables> areas;
    for (const TableChanges& table : changes) {
        // Tables of one area need not be adjacent: areas A, B, A give A with the first and third
        // table, then B.
        auto area = areas.begin();
        while (area != areas.end() && area->area != table.area) ++area;
        // The insertion may move the vector's storage, so the iterator is taken anew from its
        // result.
        if (area == areas.end()) area = areas.insert(areas.end(), AreaTables{table.area, {}});
        area->tables.push_back(&table);
    }
    return areas;
}

std::vector<std::string> table_columns(const TableChanges& table) {
    std::vector<std::string> columns;
    // The keys view the labels inside the records, not the copies in columns, whose short strings
    // would move when that vector grows.
    std::unordered_map<std::string_view, bool> seen;
    for (const RecordChange& record : table.records)
        for (const ValueChange& value : record.values)
            if (seen.emplace(value.label, true).second) columns.push_back(value.label);
    return columns;
}

std::vector<const ValueChange*> record_cells(const RecordChange& record,
                                             const std::vector<std::string>& columns) {
    std::vector<const ValueChange*> cells(columns.size(), nullptr);
    // A record has a handful of values: a scan beats a map here.
    for (const ValueChange& value : record.values)
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (!cells[c] && columns[c] == value.label) {
                // The first value with a label keeps the cell; a value whose label is not among
                // the columns is left out.
                cells[c] = &value;
                break;
            }
    return cells;
}

ColumnKind column_kind(std::string_view label) {
    const auto starts = [&](std::string_view prefix) { return label.substr(0, prefix.size()) == prefix; };
    const auto ends = [&](std::string_view suffix) {
        return label.size() >= suffix.size() && label.substr(label.size() - suffix.size()) == suffix;
    };
    if (starts("Slot ")) return ColumnKind::shop_slot;
    // Tested before the plain item, because "Item 1 Table" starts with "Item " too.
    if (starts("Item ") && ends(" Table")) return ColumnKind::item_table;
    if (starts("Item ")) return ColumnKind::item;
    if (starts("Chance ")) return ColumnKind::chance;
    if (label == "Type") return ColumnKind::type;
    return ColumnKind::amount;
}

// A chance is left out along with amounts, since its numbers can be compared as higher or lower.
bool is_identifier(ColumnKind kind) {
    return kind == ColumnKind::shop_slot || kind == ColumnKind::item ||
           kind == ColumnKind::item_table || kind == ColumnKind::type;
}
