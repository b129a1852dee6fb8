// What a run changed, record by record: the same old and new values that the
// change log shows as text, kept as data for the report and the spoiler file.
// A randomizer adds one record for every entry it writes to the log. A run
// that makes no report keeps only what found_no_record needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Field;

struct ValueChange {
    std::string label;  // "Price", "ATK", "Slot 3", ...
    double before = 0.0;
    double after = 0.0;
    bool decimal = false;  // shown with a fraction (potencies); whole numbers otherwise
    // Set where the values are ids of named things (a shop slot, a dropped
    // item, its item table): the names the archive's original tables give
    // them, empty for an id that no table names.
    bool named = false;
    std::string before_name{};
    std::string after_name{};
};

struct RecordChange {
    std::string id;    // as the log shows it: "12", or "3/1" for a class and gender
    std::string name;  // empty where the table has no names; a monster's name for its drops
    std::vector<ValueChange> values;
    // False in a run without a report: the record then has no id or name, and
    // its values are folded into one, without label or names, whose old value
    // is not zero when any was (all that found_no_record reads).
    bool keeps_values = true;
};

struct TableChanges {
    std::string area;   // "Equipment", "Magic", ...: the area's question
    std::string table;  // "Weapons", "Shields", ...
    std::vector<RecordChange> records;
    // False when the run makes no report: the table then holds at most the
    // first record that counts for found_no_record and, after it, the record
    // being added, whose room the next record takes over; neither keeps its
    // values (RecordChange::keeps_values).
    bool keeps_records = true;
};

using RunChanges = std::vector<TableChanges>;

// Starts the changes of one table; its records follow with add_record.
// `keep_records` is false when no report is wanted.
void begin_table(RunChanges& changes, std::string_view area, std::string_view table, bool keep_records = true);

// A new record of the table begun last, with room for `value_count` values.
RecordChange& add_record(RunChanges& changes, std::string_view id, std::string_view name = {},
                         std::size_t value_count = 0);
// The same with a number for its id, written out only when the record keeps it.
RecordChange& add_record(RunChanges& changes, std::int64_t id, std::string_view name = {},
                         std::size_t value_count = 0);

// What a record that keeps no values notes of one: that there was one, and
// whether an old value was not zero. Inline with the adds below, so that a
// run without a report pays a test for each value, not a call.
inline void fold_value(RecordChange& record, double before) {
    if (record.values.empty()) record.values.emplace_back();
    if (before != 0) record.values[0].before = before;
}

// A value added to a record that keeps its values.
void keep_value(RecordChange& record, std::string_view label, double before, double after, bool decimal);

inline void add_value(RecordChange& record, std::string_view label, std::int64_t before, std::int64_t after) {
    if (!record.keeps_values) return fold_value(record, static_cast<double>(before));
    keep_value(record, label, static_cast<double>(before), static_cast<double>(after), false);
}
void add_value(RecordChange& record, std::string_view label, const Field& field);
inline void add_decimal(RecordChange& record, std::string_view label, double before, double after) {
    if (!record.keeps_values) return fold_value(record, before);
    keep_value(record, label, before, after, true);
}

// Gives the value added last the names of its old and new id.
void name_last_value(RecordChange& record, std::string_view before_name, std::string_view after_name);

// True when the run scanned tables and none of them held a record: the
// archive is most likely not the game's. False when no table was scanned.
// A record whose old values are all zero is not counted: zero bytes match
// the class salary pattern, so a file of zeros would otherwise have records.
bool found_no_record(const RunChanges& changes);
