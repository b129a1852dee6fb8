// A run's changes as data, and what a run without a report keeps of them:
// only what tells whether the archive held any of the game's records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/changes.h"

namespace {

// The old values of each record of each table; a record may have none.
using Tables = std::vector<std::vector<std::vector<std::int64_t>>>;

// Builds changes through the same calls in their needed order: a table is opened before its
// records, a record before its values, and a name goes to the value added last. Each new value is
// the old one plus one, and ids start again at 1 in each table.
RunChanges changes_of(const Tables& tables, bool keep_records) {
    RunChanges changes;
    for (const auto& table : tables) {
        begin_table(changes, "Area", "Table", keep_records);
        int id = 0;
        for (const auto& record : table) {
            RecordChange& change = add_record(changes, std::to_string(++id), "Name", record.size());
            for (const std::int64_t before : record) {
                add_value(change, "Value", before, before + 1);
                name_last_value(change, "old", "new");
            }
        }
    }
    return changes;
}

// Runs each case with and without kept records and wants the same verdict. An archive counts as
// holding none only if a table was scanned and every record has values, all of them zero before.
// With no table there is nothing to judge, and a record without values counts as found.
TEST(ChangesTest, WithoutAReportTheArchiveIsJudgedAsWithOne) {
    const struct {
        const char* what;
        Tables tables;
        bool found_none;
    } cases[] = {
        {"no table scanned", {}, false},
        {"tables without records", {{}, {}}, true},
        {"only zero old values", {{{0, 0}, {0}}, {{0, 0, 0}}}, true},
        {"one old value not zero, early", {{{0, 5}, {0}}, {{0}}}, false},
        {"one old value not zero, last", {{{0}, {0}}, {{0}, {0, 0, 7}}}, false},
        {"a record without values", {{{0}, {}, {0}}}, false},
        {"a record without values, last", {{{0}}, {{0}, {}}}, false},
        {"zeros after a record that counts", {{{3}, {0}, {0}, {0}}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunChanges kept = changes_of(c.tables, true);
        const RunChanges summed = changes_of(c.tables, false);
        EXPECT_EQ(found_no_record(kept), c.found_none);
        EXPECT_EQ(found_no_record(summed), c.found_none);
        // Even without records, each scanned table keeps its entry, which sets "no table scanned"
        // apart from "tables without records".
        ASSERT_EQ(summed.size(), c.tables.size());
        for (const TableChanges& table : summed) {
            EXPECT_LE(table.records.size(), 2u);
            for (const RecordChange& record : table.records) {
                // Joined, so one comparison shows that both texts are empty.
                EXPECT_EQ(record.id + record.name, "");
                EXPECT_LE(record.values.size(), 1u);
                for (const ValueChange& value : record.values)
                    EXPECT_EQ(value.label + value.before_name + value.after_name, "");
            }
        }
    }
}

// The opposite case: with records kept, nothing is dropped or merged.
TEST(ChangesTest, AReportKeepsEveryRecordWithItsValuesAndNames) {
    const RunChanges changes = changes_of({{{4, 0}, {}}}, true);
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_EQ(changes[0].records.size(), 2u);
    const RecordChange& first = changes[0].records[0];
    EXPECT_EQ(first.id, "1");
    EXPECT_EQ(first.name, "Name");
    ASSERT_EQ(first.values.size(), 2u);
    // The second value was 0 before, so it reads 0 and then 1: a zero is kept like any other
    // value.
    EXPECT_EQ(first.values[1].label, "Value");
    EXPECT_EQ(first.values[1].before, 0.0);
    EXPECT_EQ(first.values[1].after, 1.0);
    EXPECT_TRUE(first.values[1].named);
    EXPECT_EQ(first.values[1].before_name + "/" + first.values[1].after_name, "old/new");
    // The record without values keeps its place as an empty one.
    EXPECT_TRUE(changes[0].records[1].values.empty());
}

}  // namespace
