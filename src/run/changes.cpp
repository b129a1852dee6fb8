/*
 * Collects a run's changes in the order they are made: begin_table opens a table, add_record adds
 * to the table opened last, and values go into the record it returns. A table that keeps its
 * records stores everything; otherwise just enough stays to answer found_no_record. Both modes
 * share the same calls, so a randomizer need not know which one is active.
 */
#include "run/changes.h"

#include "game/number_text.h"
#include "game/record_fields.h"

namespace {

// A record counts as found when it has no values or an old value that is
// not zero.
bool counts_as_found(const RecordChange& record) {
    if (record.values.empty()) return true;
    for (const ValueChange& value : record.values)
        if (value.before != 0) return true;
    return false;
}

}  // namespace

void begin_table(RunChanges& changes, std::string_view area, std::string_view table, bool keep_records) {
    changes.push_back(TableChanges{std::string(area), std::string(table), {}, keep_records});
}

// A table must have been begun, as back() needs one. Use the returned reference only until the
// next record is added, which may move the records or reuse this one.
RecordChange& add_record(RunChanges& changes, std::string_view id, std::string_view name, std::size_t value_count) {
    TableChanges& table = changes.back();
    if (table.keeps_records) {
        RecordChange& record = table.records.emplace_back(RecordChange{std::string(id), std::string(name), {}});
        record.values.reserve(value_count);
        return record;
    }
    // Without a report the first record that counts stays, and every other
    // one takes over the room of the one before.
    const bool keep_last = table.records.size() == 1 && counts_as_found(table.records[0]);
    // A record can be judged only once its values are in, so that happens when the next one
    // arrives. Old values 0, 5, 7 go as follows: 5 takes over the room of 0 and stays, 7 gets a
    // second place, and later records reuse that second place.
    if (table.records.empty() || keep_last) table.records.emplace_back().keeps_values = false;
    RecordChange& record = table.records.back();
    // Without this, a non-zero old value of the previous record would count for the new one.
    record.values.clear();
    return record;
}

RecordChange& add_record(RunChanges& changes, std::int64_t id, std::string_view name, std::size_t value_count) {
    return changes.back().keeps_records ? add_record(changes, render_int(id), name, value_count)
                                        : add_record(changes, std::string_view(), name, value_count);
}

void keep_value(RecordChange& record, std::string_view label, double before, double after, bool decimal) {
    ValueChange& value = record.values.emplace_back();
    value.label = label;
    value.before = before;
    value.after = after;
    value.decimal = decimal;
}

void add_value(RecordChange& record, std::string_view label, const Field& field) {
    add_value(record, label, field.old_value, field.value);
}

void name_last_value(RecordChange& record, std::string_view before_name, std::string_view after_name) {
    // A folded record has no names to set. Otherwise a value must have been added before, since
    // back() needs one.
    if (!record.keeps_values) return;
    ValueChange& value = record.values.back();
    value.named = true;
    value.before_name = before_name;
    value.after_name = after_name;
}

bool found_no_record(const RunChanges& changes) {
    // Tables begun without getting any record do not stop here: they fall through the loops and
    // give true.
    if (changes.empty()) return false;
    for (const TableChanges& table : changes)
        for (const RecordChange& record : table.records)
            if (counts_as_found(record)) return false;
    return true;
}
