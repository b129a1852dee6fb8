#include "run/changes.h"

#include "game/record_fields.h"

void begin_table(RunChanges& changes, std::string_view area, std::string_view table) {
    changes.push_back(TableChanges{std::string(area), std::string(table), {}});
}

RecordChange& add_record(RunChanges& changes, std::string id, std::string name) {
    return changes.back().records.emplace_back(RecordChange{std::move(id), std::move(name), {}});
}

void add_value(RecordChange& record, std::string_view label, std::int64_t before, std::int64_t after) {
    ValueChange& value = record.values.emplace_back();
    value.label = label;
    value.before = static_cast<double>(before);
    value.after = static_cast<double>(after);
}

void add_value(RecordChange& record, std::string_view label, const Field& field) {
    add_value(record, label, field.old_value, field.value);
}

void add_decimal(RecordChange& record, std::string_view label, double before, double after) {
    ValueChange& value = record.values.emplace_back();
    value.label = label;
    value.before = before;
    value.after = after;
    value.decimal = true;
}

void name_last_value(RecordChange& record, std::string before_name, std::string after_name) {
    ValueChange& value = record.values.back();
    value.named = true;
    value.before_name = std::move(before_name);
    value.after_name = std::move(after_name);
}

bool found_no_record(const RunChanges& changes) {
    if (changes.empty()) return false;
    for (const TableChanges& table : changes)
        for (const RecordChange& record : table.records) {
            if (record.values.empty()) return false;
            for (const ValueChange& value : record.values)
                if (value.before != 0) return false;
        }
    return true;
}
