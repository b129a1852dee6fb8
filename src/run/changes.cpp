#include "run/changes.h"

#include "data/record_fields.h"

void begin_table(RunChanges& changes, std::string_view area, std::string_view table) {
    changes.push_back(TableChanges{std::string(area), std::string(table), {}});
}

RecordChange& add_record(RunChanges& changes, std::string id, std::string name) {
    return changes.back().records.emplace_back(RecordChange{std::move(id), std::move(name), {}});
}

void add_value(RecordChange& record, std::string_view label, std::int64_t before, std::int64_t after) {
    record.values.push_back(ValueChange{std::string(label), static_cast<double>(before),
                                        static_cast<double>(after), false});
}

void add_value(RecordChange& record, std::string_view label, const Field& field) {
    add_value(record, label, field.old_value, field.value);
}

void add_decimal(RecordChange& record, std::string_view label, double before, double after) {
    record.values.push_back(ValueChange{std::string(label), before, after, true});
}
