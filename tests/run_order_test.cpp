// A whole run in-process builds only what it is asked for: without its log
// no log text, without a report no names and no records beyond what tells
// whether the archive held the game's tables; the tables it writes and the
// draws it makes are the same either way.
#include <gtest/gtest.h>

#include <string>

#include "archive_maker.h"
#include "draw_replay.h"
#include "game/table_directory.h"
#include "randomizers/run_order.h"
#include "settings_cases.h"
#include "test_support.h"

namespace {

struct Outcome {
    std::string log;
    RunChanges changes;
    GameNames names;
    std::vector<Bytes> tables;
    Generator generator;
};

Outcome run_with(const std::filesystem::path& archive, bool save_log, bool wants_report) {
    test::InProcessRun in(archive, "asked");
    in.run.options = settings_cases::every_area_on(1.5, 0.5);
    in.run.options.exploits = true;
    in.run.options.equipment.shuffle = in.run.options.monsters.shuffle = true;
    in.run.options.save_log = save_log;
    in.run.wants_report = wants_report;
    randomize_run(in.run);
    Outcome outcome{in.run.log, in.run.changes, in.run.names, {}, in.run.generator};
    for (const HeldWindow& window : in.run.image.windows) outcome.tables.push_back(window.as_written);
    return outcome;
}

std::size_t record_count(const RunChanges& changes) {
    std::size_t records = 0;
    for (const TableChanges& table : changes) records += table.records.size();
    return records;
}

TEST(RunOrderTest, ARunBuildsOnlyWhatItIsAskedFor) {
    test::TempDir dir;
    archive_maker::make_archive((dir / "GAME.PAC").string(), 7);
    const Outcome full = run_with(dir / "GAME.PAC", true, true);
    const Outcome bare = run_with(dir / "GAME.PAC", false, false);
    const Outcome log_only = run_with(dir / "GAME.PAC", true, false);
    const Outcome report_only = run_with(dir / "GAME.PAC", false, true);

    ASSERT_GT(full.log.size(), 50000u);
    EXPECT_EQ(log_only.log, full.log);
    EXPECT_EQ(bare.log, "");
    EXPECT_EQ(report_only.log, "");

    ASSERT_GT(record_count(full.changes), 500u);
    EXPECT_EQ(record_count(report_only.changes), record_count(full.changes));
    EXPECT_FALSE(full.names.by_kind[static_cast<std::size_t>(NamedKind::weapon)].empty());
    for (const Outcome* without : {&bare, &log_only}) {
        ASSERT_EQ(without->changes.size(), full.changes.size());  // every table is still begun
        EXPECT_LE(record_count(without->changes), 2 * full.changes.size());
        EXPECT_FALSE(found_no_record(without->changes));
        for (const auto& kind : without->names.by_kind) EXPECT_TRUE(kind.empty());
    }

    for (const Outcome* other : {&bare, &log_only, &report_only}) {
        EXPECT_EQ(other->tables, full.tables);
        EXPECT_TRUE(other->generator.engine == full.generator.engine);
    }
}

}  // namespace
