// The files around the save: one run per archive at a time, outputs checked
// by name before anything is written, a backup that is never replaced by
// what may be randomized, journals played back only onto what their save
// left, companions that go with the file, and the litter of killed runs.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive_maker.h"
#include "files/lock_file.h"
#include "files/save_journal.h"
#include "game/table_directory.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

constexpr std::uint32_t ARCHIVE_SEED = 13;
// The refusal of GAME.PAC at `archive`, which names its lock file.
std::string busy(const fs::path& archive) {
    std::error_code error;
    return "error: another run of velmora-randomizer is working on GAME.PAC; nothing was done: start again once it "
           "has finished; if no run is working on it, remove " +
           std::string(platform::file_name_of(lock_file_path(archive.string(), error))) + " beside it\n";
}
const std::string SETTINGS = "[equipment]\nenabled = true\nweapon_variance = 0.5\n[prices]\nenabled = true\n";

struct Archive {
    test::TempDir dir;
    fs::path path = dir / "GAME.PAC";
    Archive() {
        archive_maker::make_archive(path.string(), ARCHIVE_SEED);
        test::write_file(dir.path.parent_path() / (dir.path.filename().string() + ".toml"), SETTINGS);
    }
    ~Archive() { fs::remove(settings()); }
    // Beside the folder, so the folder holds only what the tool leaves.
    fs::path settings() const { return dir.path.parent_path() / (dir.path.filename().string() + ".toml"); }
    std::vector<std::string> run(const std::string& seed, std::vector<std::string> more = {}) const {
        std::vector<std::string> arguments{"GAME.PAC", "--settings", settings().string(), "--seed", seed,
                                           "--no-log"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
};

// The archive a settings run with `seed` leaves on the original archive.
std::string direct_run(const std::string& seed) {
    Archive a;
    const auto result = test::run_tool(a.dir.path, "", a.run(seed));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return test::read_file(a.path);
}

// Holding the archive's lock, as a run in the middle of its pass does, keeps
// every other run out: it says so at once and touches nothing. The lock is
// the file's, whatever name reaches it.
TEST(FileHandlingTest, ARunRefusesAnArchiveThatAnotherRunHolds) {
    if (test::tool_is_node_build()) GTEST_SKIP() << "Node.js has no file locks: its build keeps its lock as a file";
    Archive a, original;
    std::error_code error;
    platform::File held = platform::open_existing(a.path.string(), platform::Access::read, error);
    ASSERT_TRUE(held.is_open());
    ASSERT_TRUE(platform::try_lock(held, error));
    const Names entries = test::folder_entries(a.dir.path);
    for (const auto& arguments : {a.run("x", {"--backup"}), std::vector<std::string>{"GAME.PAC", "--restore"},
                                  std::vector<std::string>{"GAME.PAC"}}) {
        const auto result = test::run_tool(a.dir.path, "1\n", arguments);
        EXPECT_EQ(result.exit_code, 1) << arguments.back();
        EXPECT_EQ(result.err, busy(a.path)) << arguments.back();
        EXPECT_EQ(test::file_difference(a.path, original.path), "");
        EXPECT_EQ(test::folder_entries(a.dir.path), entries);
    }
    platform::close(held, error);
    const auto freed = test::run_tool(a.dir.path, "", a.run("x"));
    EXPECT_EQ(freed.exit_code, 0) << freed.err;
    EXPECT_TRUE(test::read_file(a.path) == direct_run("x"));
}

// A second handle of the same file cannot take a lock the first holds, until
// the first is closed; a file that exists is never created anew.
TEST(FileHandlingTest, LocksAndNewFilesOfThePlatform) {
    test::TempDir dir;
    const std::string path = (dir / "file").string();
    test::write_file(dir / "file", "kept");
    std::error_code error;
    platform::File created = platform::create_new(path, error);
    EXPECT_FALSE(created.is_open());
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(test::read_file(dir / "file"), "kept");

    platform::File first = platform::open_existing(path, platform::Access::read, error);
    platform::File second = platform::open_existing(path, platform::Access::read_write, error);
    ASSERT_TRUE(first.is_open() && second.is_open());
    EXPECT_TRUE(platform::try_lock(first, error));
    EXPECT_FALSE(platform::try_lock(second, error));
    EXPECT_FALSE(error);
    // The lock covers no byte the tool reads or writes.
    const std::uint8_t byte[] = {'K'};
    EXPECT_TRUE(platform::write_at(second, 0, byte, error)) << error.message();
    platform::close(first, error);
    EXPECT_TRUE(platform::try_lock(second, error));
    platform::close(second, error);
    EXPECT_EQ(test::read_file(dir / "file"), "Kept");
}

// Files the run would write are checked by name before anything is written:
// none may be a file the archive needs, even one that does not exist yet,
// no two may share a name, and each name must be one the system can make.
TEST(FileHandlingTest, OutputsThatCannotBeWrittenStopTheRunBeforeTheSave) {
    struct Case {
        std::string name;
        std::vector<std::string> options;
        std::string error;
    };
    const std::string long_name(300, 'r');
    const Case cases[] = {
        {"a report named like the record", {"--report", "GAME.PAC.velmora"},
         "will not write GAME.PAC.velmora: it is GAME.PAC.velmora, which the archive needs"},
        {"a spoiler file named like the journal", {"--spoiler-json", "./GAME.PAC.velmora-journal"},
         "will not write ./GAME.PAC.velmora-journal: it is GAME.PAC.velmora-journal, which the archive needs"},
        {"a settings file named like the backup", {"--write-settings", "GAME.PAC.backup"},
         "will not write GAME.PAC.backup: it is GAME.PAC.backup, which the archive needs"},
        {"a report named like a set-aside journal", {"--report", "GAME.PAC.velmora-journal-unplayed"},
         "will not write GAME.PAC.velmora-journal-unplayed: it is GAME.PAC.velmora-journal-unplayed, which the "
         "archive needs"},
        {"a spoiler file named like a later set-aside journal",
         {"--spoiler-json", "sub/../GAME.PAC.velmora-journal-unplayed-12"},
         "will not write sub/../GAME.PAC.velmora-journal-unplayed-12: it is GAME.PAC.velmora-journal-unplayed-12, "
         "which the archive needs"},
        {"two outputs of one name", {"--report", "out.txt", "--spoiler-json", "out.txt"},
         "will not write out.txt twice: --report and --spoiler-json both name it"},
        {"a report that names a folder", {"--report", "."}, "cannot write .: Is a directory"},
#ifndef _WIN32  // Windows refuses long names in its own words
        {"a report name too long", {"--report", long_name},
         "cannot write " + long_name.substr(0, 256) + "...: " + test::reason_text(std::errc::filename_too_long)},
#endif
    };
    for (const Case& c : cases) {
        Archive a, original;
        fs::create_directory(a.dir / "sub");
        const auto result = test::run_tool(a.dir.path, "", a.run("x", c.options));
        EXPECT_EQ(result.exit_code, 1) << c.name;
        EXPECT_EQ(result.err, "error: " + c.error + "\n") << c.name;
        EXPECT_EQ(test::file_difference(a.path, original.path), "") << c.name;
        EXPECT_EQ(test::folder_entries(a.dir.path), (Names{"GAME.PAC", "sub"})) << c.name;
    }

    // The log's name comes with the seed, asked last: the run stops there,
    // after its randomizers, before the save.
    Archive a, original;
    const std::string seed(300, 's');
    test::Answers answers;
    answers.equip = answers.prices = "1";
    answers.seed = seed;
    const auto result = test::run_tool(a.dir.path, test::answer_script(answers));
    EXPECT_EQ(result.exit_code, 1);
#ifndef _WIN32
    EXPECT_EQ(result.err, "error: cannot write " + ("VelmoraWii_" + seed).substr(0, 256) + "...: " +
                              test::reason_text(std::errc::filename_too_long) + "\n");
#endif
    EXPECT_EQ(result.out.find("Writing to GAME.PAC..."), std::string::npos);
    EXPECT_EQ(test::file_difference(a.path, original.path), "");
    EXPECT_EQ(test::folder_entries(a.dir.path), Names{"GAME.PAC"});
}

// Only the set-aside journal's name and a number can name a later one.
TEST(FileHandlingTest, LaterSetAsideJournalsAreNamedByANumber) {
    const std::string base = "saves/GAME.PAC.velmora-journal-unplayed";
    const std::pair<std::string, std::string> cases[] = {
        {"GAME.PAC.velmora-journal-unplayed-2", base + "-2"},
        {"elsewhere/GAME.PAC.velmora-journal-unplayed-31", base + "-31"},
        {"GAME.PAC.velmora-journal-unplayed", ""},
        {"GAME.PAC.velmora-journal-unplayed-", ""},
        {"GAME.PAC.velmora-journal-unplayed-02", ""},
        {"GAME.PAC.velmora-journal-unplayed-2a", ""},
        {"GAME.PAC.velmora-journal-unplayedx2", ""},
        {"GAME.PAC.velmora-journal-2", ""},
    };
    for (const auto& [name, numbered] : cases)
        EXPECT_EQ(numbered_set_aside_path_like("saves/GAME.PAC", name), numbered) << name;
}

// Without a record the tool cannot know that the archive's tables are the
// original ones: a backup that is already there may be the only untouched
// copy, and it is kept. The run goes on. A file there that cannot be a copy
// of the archive, being of another length, is no backup: the run stops
// rather than let the player believe there is one.
TEST(FileHandlingTest, ABackupIsKeptWhenTheArchiveHasNoRecord) {
    Archive a;
    test::write_file(a.dir / "GAME.PAC.backup", "not a copy of anything");
    const auto refused = test::run_tool(a.dir.path, "", a.run("x", {"--backup"}));
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "error: GAME.PAC.backup is not a copy of GAME.PAC (it is 22 bytes); move it away to "
                           "make a backup\n");
    EXPECT_EQ(test::folder_entries(a.dir.path), (Names{"GAME.PAC", "GAME.PAC.backup"}));

    std::string untouched = test::read_file(a.path);
    untouched[0] ^= 1;  // some other copy of the same length
    test::write_file(a.dir / "GAME.PAC.backup", untouched);
    const auto result = test::run_tool(a.dir.path, "", a.run("x", {"--backup"}));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find("Making backup, this might take a while...\n"
                              "GAME.PAC.backup was kept: GAME.PAC has no record of its original tables, so its "
                              "tables may be randomized. Move GAME.PAC.backup away to back up the archive as it "
                              "is now.\n"),
              std::string::npos)
        << result.out;
    EXPECT_TRUE(test::read_file(a.dir / "GAME.PAC.backup") == untouched);
    EXPECT_TRUE(test::read_file(a.path) == direct_run("x"));
}

// A journal is played back only onto what its save left. After an
// interrupted save the player puts a copy of the original game in place, or
// the journal of another archive of the same length lies beside it: the
// journal is set aside, and the archive is used as it is.
TEST(FileHandlingTest, AJournalIsPlayedBackOnlyOntoWhatItsSaveLeft) {
    struct Case {
        std::string name;
        bool other_archive;  // the journal comes from an archive of other tables
    };
    for (const Case& c : {Case{"the original put back", false}, Case{"another archive's journal", true}}) {
        Archive a, original;
        // The journal of a re-roll from seed "one" to seed "two", cut short
        // after the archive was written: its old bytes are those of "one".
        const std::string one = direct_run("one"), two = direct_run("two");
        const auto length = static_cast<std::size_t>(table_window_length(WEAPON_TABLE));
        Bytes before(length), after(length);
        for (std::size_t i = 0; i < length; ++i) {
            before[i] = static_cast<std::uint8_t>(one[static_cast<std::size_t>(WEAPON_TABLE) + i]);
            after[i] = static_cast<std::uint8_t>(two[static_cast<std::size_t>(WEAPON_TABLE) + i]);
            if (c.other_archive) {
                before[i] = static_cast<std::uint8_t>(~before[i]);
                after[i] = static_cast<std::uint8_t>(~after[i]);
            }
        }
        ASSERT_NE(before, after) << "seeds one and two give the same weapons";
        write_save_journal(a.path.string(), static_cast<std::int64_t>(fs::file_size(a.path)),
                           {Stretch{WEAPON_TABLE, before, after}}, std::nullopt);

        const auto result = test::run_tool(a.dir.path, "", {"GAME.PAC", "--restore"});
        EXPECT_NE(result.out.find("The last save of this archive was interrupted, but the archive has changed since "
                                  "(its tables hold other bytes than that save left): it is used as it is now, and "
                                  "the journal of that save is kept as GAME.PAC.velmora-journal-unplayed.\n"),
                  std::string::npos)
            << c.name << ": " << result.out;
        EXPECT_EQ(result.err,
                  "error: GAME.PAC has no record of its original tables (GAME.PAC.velmora): this tool has not saved "
                  "it, or the record was moved away; nothing was restored\n")
            << c.name;
        EXPECT_EQ(test::file_difference(a.path, original.path), "") << c.name;
        EXPECT_EQ(test::folder_entries(a.dir.path), (Names{"GAME.PAC", "GAME.PAC.velmora-journal-unplayed"}))
            << c.name;
    }
}

// A journal or record name that is not a plain file of the tool's is never
// followed or read: a link to nowhere, a named pipe, a huge file.
TEST(FileHandlingTest, AJournalThatIsNoFileOfTheToolsStopsTheRun) {
    struct Case {
        std::string name;
        void (*place)(const fs::path& journal);
        std::string error;
    };
    const std::string advice = "; move it away, then start the tool again\n";
    const Case cases[] = {
        {"8 GiB long", [](const fs::path& j) { std::ofstream(j).close(); fs::resize_file(j, std::uintmax_t{8} << 30); },
         "error: GAME.PAC.velmora-journal is 8589934592 bytes long, far too long for a file of this tool" + advice},
#ifndef _WIN32
        {"a link to nowhere", [](const fs::path& j) { fs::create_symlink("victim", j); },
         "error: GAME.PAC.velmora-journal is not a regular file" + advice},
        {"a named pipe", [](const fs::path& j) { ::mkfifo(j.c_str(), 0644); },
         "error: GAME.PAC.velmora-journal is not a regular file" + advice},
#endif
    };
    for (const Case& c : cases) {
        Archive a, original;
        c.place(a.dir / "GAME.PAC.velmora-journal");
        const Names entries = test::folder_entries(a.dir.path);
        const auto result = test::run_tool(a.dir.path, "", a.run("x"));
        EXPECT_EQ(result.exit_code, 1) << c.name;
        EXPECT_EQ(result.err, c.error) << c.name;
        EXPECT_EQ(test::file_difference(a.path, original.path), "") << c.name;
        EXPECT_EQ(test::folder_entries(a.dir.path), entries) << c.name;
    }
}

// Temporaries that no run holds were left by a killed run: the next run on
// an archive beside them removes them. One that a living run holds stays,
// and so does anything else named like one.
TEST(FileHandlingTest, TemporariesThatNoRunHoldsAreRemoved) {
    if (test::tool_is_node_build()) GTEST_SKIP() << "Node.js has no file locks: its build keeps its locks as files";
    Archive a;
    test::write_file(a.dir / ".velmora-0123abcd.tmp", "left by a killed run");
    test::write_file(a.dir / ".velmora-89ef4567.tmp", "held by a living run");
    fs::create_directory(a.dir / ".velmora-00000000.tmp");
    std::error_code error;
    platform::File held = platform::open_existing((a.dir / ".velmora-89ef4567.tmp").string(),
                                                  platform::Access::read, error);
    ASSERT_TRUE(held.is_open() && platform::try_lock(held, error));
    const auto result = test::run_tool(a.dir.path, "", a.run("x"));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(test::folder_entries(a.dir.path),
              (Names{".velmora-00000000.tmp", ".velmora-89ef4567.tmp", "GAME.PAC", "GAME.PAC.velmora"}));
}

#ifndef _WIN32

// Runs started together on one archive: each saves whole or refuses and
// touches nothing, and the archive is the work of the last one that saved.
// A run held at a question holds the archive for its whole pass.
TEST(FileHandlingTest, RunsStartedTogetherNeverMixTheirWork) {
    Archive a;
    test::TempDir io;
    constexpr int RUNS = 6;
    std::string command = "cd \"" + a.dir.path.string() + "\" && {";
    for (int i = 0; i < RUNS; ++i) {
        const std::string out = (io / ("out" + std::to_string(i))).string();
        command += " \"" + test::tool_path() + "\" GAME.PAC --settings \"" + a.settings().string() + "\" --seed s" +
                   std::to_string(i) + " --no-log > \"" + out + "\" 2> \"" + out + ".err\"; echo $? > \"" + out +
                   ".status\" &";
    }
    command += " wait; }";
    std::vector<std::string> archives;
    for (int i = 0; i < RUNS; ++i) archives.push_back(direct_run("s" + std::to_string(i)));
    for (int round = 0; round < 3; ++round) {
        archive_maker::make_archive(a.path.string(), ARCHIVE_SEED);
        fs::remove(a.dir / "GAME.PAC.velmora");
        ASSERT_EQ(std::system(command.c_str()), 0);
        int saved = 0;
        for (int i = 0; i < RUNS; ++i) {
            const std::string out = (io / ("out" + std::to_string(i))).string();
            const std::string status = test::read_file(out + ".status");
            if (status == "0\n") {
                ++saved;
            } else {
                EXPECT_EQ(status, "1\n") << round << " " << i;
                EXPECT_EQ(test::read_file(out + ".err"), busy(a.path)) << round << " " << i;
            }
        }
        EXPECT_GE(saved, 1) << round;
        const std::string now = test::read_file(a.path);
        EXPECT_NE(std::find(archives.begin(), archives.end(), now), archives.end())
            << "round " << round << ": the archive holds a mix of runs";
        // The record is whole and matches: a re-roll gives what it gives on
        // the original.
        const auto again = test::run_tool(a.dir.path, "", a.run("s0"));
        EXPECT_EQ(again.exit_code, 0) << again.err;
        EXPECT_TRUE(test::read_file(a.path) == archives[0]) << round;
        EXPECT_EQ(test::folder_entries(a.dir.path), (Names{"GAME.PAC", "GAME.PAC.velmora"})) << round;
    }
}

// A link to the archive reaches the same file, and the same record beside
// it: a run through either name starts from the original tables, and
// --restore through the link puts them back. A hard link cannot be told from
// a file of its own, so an archive with two names is refused.
TEST(FileHandlingTest, TheRecordGoesWithTheFileWhateverNameReachesIt) {
    Archive a, original;
    fs::create_directory(a.dir / "elsewhere");
    fs::create_symlink("../GAME.PAC", a.dir / "elsewhere" / "LINK.PAC");
    const auto through_link = test::run_tool(a.dir.path, "", a.run("one", {}));
    ASSERT_EQ(through_link.exit_code, 0) << through_link.err;
    std::vector<std::string> arguments = a.run("two");
    arguments[0] = "elsewhere/LINK.PAC";
    const auto second = test::run_tool(a.dir.path, "", arguments);
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_NE(second.out.find("The archive was randomized before"), std::string::npos) << second.out;
    EXPECT_TRUE(test::read_file(a.path) == direct_run("two"));
    EXPECT_EQ(test::folder_entries(a.dir / "elsewhere"), Names{"LINK.PAC"});
    const auto restore = test::run_tool(a.dir.path, "", {"elsewhere/LINK.PAC", "--restore"});
    EXPECT_EQ(restore.exit_code, 0) << restore.err;
    EXPECT_EQ(test::file_difference(a.path, original.path), "");

    fs::create_hard_link(a.path, a.dir / "elsewhere" / "HARD.PAC");
    const Names entries = test::folder_entries(a.dir.path);
    for (const std::string name : {"GAME.PAC", "elsewhere/HARD.PAC"}) {
        arguments[0] = name;
        const auto refused = test::run_tool(a.dir.path, "", arguments);
        EXPECT_EQ(refused.exit_code, 1) << name;
        EXPECT_EQ(refused.err, "error: " + name +
                                   " has 2 names (hard links), and the record of its original tables would follow "
                                   "only one of them; copy it to a file of its own and randomize that\n");
        EXPECT_EQ(test::file_difference(a.path, original.path), "");
        EXPECT_EQ(test::folder_entries(a.dir.path), entries);
    }
}

#endif

}  // namespace
