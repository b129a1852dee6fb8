// How the report lays out the run's changes: tables grouped under their
// areas, a table's columns, and what kind of number each column holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/changes.h"

struct AreaTables {
    std::string_view area;
    std::vector<const TableChanges*> tables;  // in run order
};

// The areas in the order they first appear, each with all of its tables.
std::vector<AreaTables> group_by_area(const RunChanges& changes);

// The value labels of a table's records, each once, in first-seen order:
// records of one table can differ (a drop without chances, a shop run of
// fewer slots).
std::vector<std::string> table_columns(const TableChanges& table);

// The cells of one record under `columns`: its value for each column, or
// nullptr where the record has none.
std::vector<const ValueChange*> record_cells(const RecordChange& record,
                                             const std::vector<std::string>& columns);

enum class ColumnKind {
    amount,      // a price, a stat, a bonus: more is more
    shop_slot,   // "Slot 3": the id of what a shop slot sells
    item,        // "Item 1": an item's id in its item table
    item_table,  // "Item 1 Table": the item table an item comes from
    chance,      // "Chance 1": a drop chance in percent
    type,        // "Type": a consumable's kind, never changed
};

ColumnKind column_kind(std::string_view label);

// Ids and tables have no order worth a colour: they changed or they did not.
bool is_identifier(ColumnKind kind);
