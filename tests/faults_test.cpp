// Faults injected into real runs of the binary: a child process fed its
// answers one at a time through a pipe, so a test can change the archive or
// its folder before the last answer, interrupt the tool at a chosen step, run
// it as an unprivileged user, or cap the size of the files it may write.
// Whatever goes wrong, the archive must be either untouched or completely
// randomized, an earlier backup must survive, no partial log or temporary file
// may stay behind, and the error must say what happened.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "archive_maker.h"
#include "files/lock_file.h"
#include "game/table_directory.h"
#include "platform/platform.h"
#include "child_run.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace child_run;
using namespace std::chrono_literals;
using Names = std::vector<std::string>;

const std::string PATH_PROMPT =
    "Type in path to game.pac file (or leave blank for 'GAME.PAC'). This will take a while to load.> ";
const std::string BACKUP_PROMPT =
    "Make a backup of the .pac file? [0-1] (Recommended if you haven't yet)> ";
const std::string FIRST_RUN_PROMPT = "Allow Randomized Equipment? [0-1]> ";
const std::string LOG_PROMPT = "Save Output Log? [0-1]> ";

constexpr std::uint32_t ARCHIVE_SEED = 11;

// The synthetic archive every full case starts from, made once per process
// to compare against.
const fs::path& pristine_archive() {
    static const test::TempDir dir;
    static const fs::path path = [] {
        archive_maker::make_archive((dir / "GAME.PAC").string(), ARCHIVE_SEED);
        return dir / "GAME.PAC";
    }();
    return path;
}

// A folder with GAME.PAC (the full synthetic archive, or a small file where
// no area runs) and an older backup of it.
struct Folder {
    test::TempDir dir;
    fs::path archive;  // a copy of what GAME.PAC holds at first
    explicit Folder(bool full = true) {
        if (full) {
            archive_maker::make_archive((dir / "GAME.PAC").string(), ARCHIVE_SEED);
            archive = pristine_archive();
        } else {
            test::write_file(dir / "GAME.PAC", "a small file: with every area off, any file is an archive");
            archive = small / "GAME.PAC";
            fs::copy_file(dir / "GAME.PAC", archive);
        }
        // An older backup is replaced only when the record says the tables
        // are not randomized.
        test::write_file(dir / "GAME.PAC.backup", "an older backup");
        test::write_record_of_original_tables(dir / "GAME.PAC");
    }
    // Lets user nobody work in the folder as its owner would, when the tests
    // run as root; anyone else owns the folder already.
    void hand_to_nobody() const {
        const Unprivileged& u = unprivileged();
        if (!u.as_nobody) return;
        for (const auto& entry : fs::directory_iterator(dir.path))
            if (::lchown(entry.path().c_str(), u.uid, u.gid) != 0) throw std::runtime_error("chown");
        if (::chown(dir.path.c_str(), u.uid, u.gid) != 0) throw std::runtime_error("chown");
        if (!user_may(dir.path, R_OK | W_OK | X_OK, u.uid, u.gid))
            throw std::runtime_error("user nobody cannot enter " + dir.path.string());
    }

private:
    test::TempDir small;
};

// Every area on, with variances that change most values.
test::Answers every_area(const std::string& seed, const std::string& log, const std::string& backup = "0") {
    test::Answers a = test::every_area(seed);
    a.backup = backup;
    a.log = log;
    return a;
}

// The script without its last answer, and that answer.
std::pair<std::string, std::string> split_last(const std::string& script) {
    const auto cut = script.rfind('\n', script.size() - 2) + 1;
    return {script.substr(0, cut), script.substr(cut)};
}

// The archive and the log of an undisturbed run with the same answers.
struct Undisturbed {
    Folder folder;
    fs::path archive = folder.dir / "GAME.PAC";
    std::string log;
    std::string out;

    Undisturbed(const test::Answers& answers, const std::string& log_name) {
        const auto result = test::run_tool(folder.dir.path, test::answer_script(answers));
        EXPECT_EQ(result.err, "error: end of input\n");
        out = result.out;
        EXPECT_NE(test::file_difference(archive, folder.archive), "") << "the run changed nothing";
        if (answers.log == "1") log = test::read_file(folder.dir / log_name);
    }
};

// Faults at the save that must leave the archive as it was: the test makes
// the archive or its folder read-only (for user nobody), or caps the size of
// the files the tool may write, while the tool waits for an answer.
TEST(FaultsTest, RefusedOrFailingWritesLeaveTheArchiveAndTheEarlierBackup) {
    if (const auto& why = unprivileged().unavailable; !why.empty()) GTEST_SKIP() << why;
    enum class Fault { ReadOnlyArchive, ReadOnlyFolder, None };
    struct Case {
        std::string name;
        Fault fault;
        rlim_t file_size;
        std::string backup;  // the backup answer
        std::string log;     // the log answer
        std::string error;
    };
    const std::string too_large = ": File too large\n";
    const Case cases[] = {
        {"read-only archive", Fault::ReadOnlyArchive, RLIM_INFINITY, "0", "1",
         "error: cannot write GAME.PAC: Permission denied\n"},
        {"read-only folder, log asked", Fault::ReadOnlyFolder, RLIM_INFINITY, "0", "1",
         "error: cannot write VelmoraWii_w.txt: Permission denied\n"},
        {"read-only folder, backup asked", Fault::ReadOnlyFolder, RLIM_INFINITY, "1", "1",
         "error: cannot write GAME.PAC.backup: Permission denied\n"},
        // The save's journal cannot be made beside the archive (the record
        // there would be written over in place): nothing is written.
        {"read-only folder, no log", Fault::ReadOnlyFolder, RLIM_INFINITY, "0", "0",
         "error: cannot write GAME.PAC.velmora-journal: Permission denied\n"},
        // The cap lies inside the archive, so the backup copy fails part-way.
        {"disk full during the backup", Fault::None, 1 << 20, "1", "1",
         "error: cannot write GAME.PAC.backup" + too_large},
        // The cap lies between the table windows: the lower ones are written,
        // the higher ones fail, and the lower ones must be put back.
        {"disk full during the save", Fault::None, CONSUMABLE_TABLE, "0", "1",
         "error: cannot write GAME.PAC" + too_large},
        // Below the size of the log, above that of the error message.
        {"disk full during the log", Fault::None, 16384, "0", "1",
         "error: cannot write VelmoraWii_w.txt" + too_large},
    };
    for (const Case& c : cases) {
        Folder f;
        f.hand_to_nobody();
        Tool tool(f.dir.path, {true, c.file_size});
        // A fault meant for the backup comes before the backup answer, any
        // other before the last answer, once the run has loaded the archive.
        const std::string script = test::answer_script(every_area("w", c.log, c.backup));
        const bool at_backup = c.backup == "1";
        const auto at = at_backup ? script.find('\n') + 1 : split_last(script).first.size();
        tool.type(script.substr(0, at));
        ASSERT_TRUE(tool.wait_for_output(at_backup ? BACKUP_PROMPT : LOG_PROMPT)) << c.name;
        if (c.fault == Fault::ReadOnlyArchive) fs::permissions(f.dir / "GAME.PAC", fs::perms::owner_read);
        if (c.fault == Fault::ReadOnlyFolder)
            fs::permissions(f.dir.path, fs::perms::owner_read | fs::perms::owner_exec);
        tool.type(script.substr(at));
        const Ended ended = tool.finish();
        fs::permissions(f.dir.path, fs::perms::owner_all);

        EXPECT_EQ(ended.exit_code, 1) << c.name;
        EXPECT_EQ(ended.err, c.error) << c.name;
        EXPECT_EQ(test::file_difference(f.dir / "GAME.PAC", f.archive), "") << c.name;
        EXPECT_EQ(test::read_file(f.dir / "GAME.PAC.backup"), "an older backup") << c.name;
        EXPECT_EQ(test::folder_entries(f.dir.path), (Names{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora"}))
            << c.name;
    }
}

// Faults that come after the archive is safely written, or that the tool can
// put off until it is: the archive ends up exactly as an undisturbed run
// leaves it.
TEST(FaultsTest, FaultsAtTheEndOfARunLeaveTheArchiveCompletelyRandomized) {
    if (const auto& why = unprivileged().unavailable; !why.empty()) GTEST_SKIP() << why;
    struct Case {
        std::string name;
        std::string seed;
        std::string log;        // the log answer
        int signal;             // sent once the tool has begun to write, or 0
        bool read_only_folder;  // made read-only before the last answer
        std::string error;      // empty when a signal ends the tool
    };
    // (A log name too long for the file system stops the run before the save:
    // FileHandlingTest.OutputsThatCannotBeWrittenStopTheRunBeforeTheSave.)
    const Case cases[] = {
        {"interrupt once writing has begun", "w", "1", SIGINT, false, ""},
        {"termination request once writing has begun", "w", "1", SIGTERM, false, ""},
    };
    for (const Case& c : cases) {
        // Node.js ends at a signal before the program sees it: the tool
        // cannot hold one there, and the save journal covers the save.
        if (c.signal != 0 && test::tool_is_node_build()) continue;
        const test::Answers answers = every_area(c.seed, c.log);
        const std::string log_name = "VelmoraWii_" + c.seed + ".txt";
        // Only the signal cases keep a log to compare.
        const Undisturbed expected(every_area(c.seed, c.signal != 0 ? "1" : "0"), log_name);
        Folder f;
        f.hand_to_nobody();
        Tool tool(f.dir.path, {true, RLIM_INFINITY});
        const auto [script, last] = split_last(test::answer_script(answers));
        tool.type(script);
        ASSERT_TRUE(tool.wait_for_output(LOG_PROMPT)) << c.name;
        if (c.read_only_folder) fs::permissions(f.dir.path, fs::perms::owner_read | fs::perms::owner_exec);
        if (c.signal != 0) {
            // Room for the randomizers' progress lines only: the tool writes
            // the log's temporary file, then waits to print "Writing to
            // GAME.PAC..." and receives the signal there.
            const auto from = expected.out.find(LOG_PROMPT) + LOG_PROMPT.size();
            tool.stall_output_after(expected.out.find("Writing to GAME.PAC...") - from);
        }
        tool.type(last);
        if (c.signal != 0) {
            ASSERT_TRUE(tool.wait_for_temporary(f.dir.path)) << c.name;
            tool.send(c.signal);
        }
        const Ended ended = tool.finish();
        fs::permissions(f.dir.path, fs::perms::owner_all);

        EXPECT_EQ(ended.err, c.error) << c.name;
        EXPECT_EQ(test::file_difference(f.dir / "GAME.PAC", expected.archive), "") << c.name;
        EXPECT_EQ(test::read_file(f.dir / "GAME.PAC.backup"), "an older backup") << c.name;
        if (c.signal != 0) {
            // The signal waited for the archive and the log, then ended the
            // tool before it asked anything more.
            EXPECT_EQ(ended.signal, c.signal) << c.name;
            const std::string tail = "Writing to GAME.PAC...\nDone.\nWriting to output log...\nDone.\n";
            EXPECT_EQ(ended.out.substr(ended.out.size() - std::min(ended.out.size(), tail.size())), tail)
                << c.name;
            ASSERT_EQ(test::folder_entries(f.dir.path),
                      (Names{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora", log_name}))
                << c.name;
            EXPECT_EQ(test::read_file(f.dir / log_name), expected.log) << c.name;
        } else {
            EXPECT_EQ(ended.exit_code, 1) << c.name;
            EXPECT_EQ(test::folder_entries(f.dir.path), (Names{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora"}))
                << c.name;
        }
    }
}

// A run holds its archive for its whole pass: runs started while it waits for
// its last answer (a settings run, a restore, another dialogue, through
// another name) are refused at once and touch nothing; then it saves.
TEST(FaultsTest, ARunHeldAtItsLastQuestionKeepsEveryOtherRunAway) {
    const test::Answers answers = every_area("held", "1");
    const Undisturbed expected(answers, "VelmoraWii_held.txt");
    Folder f;
    fs::create_symlink("GAME.PAC", f.dir / "LINK.PAC");
    test::write_file(f.dir / "on.toml", "[equipment]\nenabled = true\n");
    Tool tool(f.dir.path);
    const auto [script, last] = split_last(test::answer_script(answers));
    tool.type(script);
    ASSERT_TRUE(tool.wait_for_output(LOG_PROMPT));
    const Names entries = test::folder_entries(f.dir.path);

    // Started together; each answers the path and backup questions, if asked.
    const std::vector<std::string> others = {"GAME.PAC --settings on.toml --seed other", "GAME.PAC --restore",
                                             "LINK.PAC --settings on.toml --backup", "", "LINK.PAC"};
    test::TempDir io;
    test::write_file(io / "answers", "\n1\n");
    std::string command = "cd \"" + f.dir.path.string() + "\" && {";
    for (std::size_t i = 0; i < others.size(); ++i)
        command += " \"" + test::tool_path() + "\" " + others[i] + " < \"" + (io / "answers").string() + "\" > /dev/null 2> \"" +
                   (io / std::to_string(i)).string() + "\" &";
    command += " wait; }";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Through either name, the lock file of the one file.
    std::error_code error;
    const std::string lock_name(platform::file_name_of(lock_file_path((f.dir / "GAME.PAC").string(), error)));
    for (std::size_t i = 0; i < others.size(); ++i) {
        const std::string name = others[i].rfind("LINK.PAC", 0) == 0 ? "LINK.PAC" : "GAME.PAC";
        EXPECT_EQ(test::read_file(io / std::to_string(i)),
                  "error: another run of velmora-randomizer is working on " + name +
                      "; nothing was done: start again once it has finished; if no run is working on it, remove " +
                      lock_name + " beside it\n")
            << others[i];
    }
    EXPECT_EQ(test::file_difference(f.dir / "GAME.PAC", f.archive), "");
    EXPECT_EQ(test::folder_entries(f.dir.path), entries);

    tool.type(last);
    const Ended ended = tool.finish();
    EXPECT_EQ(ended.err, "error: end of input\n");
    EXPECT_EQ(test::file_difference(f.dir / "GAME.PAC", expected.archive), "");
    EXPECT_EQ(test::read_file(f.dir / "VelmoraWii_held.txt"), expected.log);
}

// A link placed at the journal's name while the tool waits is never written
// through: the journal is made only as a new file, so the save stops before
// the archive is touched, and the file the link leads to keeps its bytes.
TEST(FaultsTest, ALinkAtTheJournalsNameIsNeverWrittenThrough) {
    Folder f;
    test::TempDir elsewhere;
    test::write_file(elsewhere / "victim", "a file of the player's");
    Tool tool(f.dir.path);
    const auto [script, last] = split_last(test::answer_script(every_area("j", "1")));
    tool.type(script);
    ASSERT_TRUE(tool.wait_for_output(LOG_PROMPT));
    fs::create_symlink(elsewhere / "victim", f.dir / "GAME.PAC.velmora-journal");
    tool.type(last);
    const Ended ended = tool.finish();
    EXPECT_EQ(ended.exit_code, 1);
    EXPECT_EQ(ended.err, "error: cannot write GAME.PAC.velmora-journal: File exists\n");
    EXPECT_EQ(test::read_file(elsewhere / "victim"), "a file of the player's");
    EXPECT_EQ(test::file_difference(f.dir / "GAME.PAC", f.archive), "");
    EXPECT_EQ(test::folder_entries(f.dir.path),
              (Names{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora", "GAME.PAC.velmora-journal"}));
}

// In a shared folder with the sticky bit, a record that another user owns
// cannot be replaced: the save finds that out before it touches the archive.
TEST(FaultsTest, ARecordThatCannotBeReplacedStopsTheSaveFirst) {
    const Unprivileged& u = unprivileged();
    if (!u.unavailable.empty()) GTEST_SKIP() << u.unavailable;
    if (!u.as_nobody) GTEST_SKIP() << "only root can give the record to another user";
    Folder f;
    f.hand_to_nobody();
    // The folder and the record are root's, the archive nobody's.
    if (::chown(f.dir.path.c_str(), 0, 0) != 0 || ::lchown((f.dir / "GAME.PAC.velmora").c_str(), 0, 0) != 0)
        FAIL() << "chown";
    fs::permissions(f.dir.path, fs::perms::all | fs::perms::sticky_bit);
    Tool tool(f.dir.path, {true, RLIM_INFINITY});
    tool.type(test::answer_script(every_area("s", "0")));
    const Ended ended = tool.finish();
    EXPECT_EQ(ended.exit_code, 1);
    EXPECT_EQ(ended.err, "error: cannot write GAME.PAC.velmora: Operation not permitted\n");
    EXPECT_EQ(test::file_difference(f.dir / "GAME.PAC", f.archive), "");
    EXPECT_EQ(test::folder_entries(f.dir.path), (Names{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora"}));
}

// Another program deletes, truncates or replaces the archive while the tool
// waits for its last answer: the tool must not write into whatever is there
// now, nor past its end; it stops with the file as it then is.
TEST(FaultsTest, AnArchiveChangedAfterTheLoadIsNotWritten) {
    const std::string changed = "error: GAME.PAC changed on disk after it was loaded; it was not written\n";
    // A new file takes the archive's place: the same archive with one byte
    // flipped, written beside it and renamed over it.
    const auto replace = [](const fs::path& archive, std::int64_t flipped) {
        const fs::path other = archive.string() + ".new";
        archive_maker::make_archive(other.string(), ARCHIVE_SEED);
        std::fstream file(other, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(flipped);
        const char byte = static_cast<char>(file.get() ^ 1);
        file.seekp(flipped);
        file.put(byte);
        file.close();
        fs::rename(other, archive);
    };
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> change;
        std::string error;
    };
    const Case cases[] = {
        {"deleted", [](const fs::path& p) { fs::remove(p); },
         "error: cannot write GAME.PAC: No such file or directory\n"},
        {"truncated inside the last table",
         [](const fs::path& p) { fs::resize_file(p, MONSTER_DROP_TABLE + 100); }, changed},
        {"grown by a byte", [](const fs::path& p) { std::ofstream(p, std::ios::app | std::ios::binary) << 'x'; },
         changed},
        {"replaced by an archive with another byte in a table",
         [&](const fs::path& p) { replace(p, MONSTER_TABLE + 7); }, changed},
        // Every table byte as loaded: only the file's date tells it apart.
        {"replaced by an older archive that differs only outside the tables",
         [&](const fs::path& p) {
             replace(p, 1000);
             fs::last_write_time(p, fs::last_write_time(p) - 1h);
         },
         changed},
        {"replaced by a folder",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         "error: cannot write GAME.PAC: Is a directory\n"},
        {"replaced by a named pipe",
         [](const fs::path& p) {
             fs::remove(p);
             ::mkfifo(p.c_str(), 0644);
         },
         "error: cannot write GAME.PAC: not a regular file\n"},
    };
    for (const Case& c : cases) {
        Folder f;
        Tool tool(f.dir.path);
        const auto [script, last] = split_last(test::answer_script(every_area("c", "1")));
        tool.type(script);
        ASSERT_TRUE(tool.wait_for_output(LOG_PROMPT)) << c.name;
        c.change(f.dir / "GAME.PAC");
        const auto status = fs::symlink_status(f.dir / "GAME.PAC");
        // What the other program left, to compare with what the tool leaves.
        test::TempDir snapshot;
        if (fs::is_regular_file(status)) fs::copy_file(f.dir / "GAME.PAC", snapshot / "GAME.PAC");
        tool.type(last);
        const Ended ended = tool.finish();

        EXPECT_EQ(ended.exit_code, 1) << c.name;
        EXPECT_EQ(ended.err, c.error) << c.name;
        EXPECT_EQ(fs::symlink_status(f.dir / "GAME.PAC").type(), status.type()) << c.name;
        if (fs::is_regular_file(status)) {
            EXPECT_EQ(test::file_difference(f.dir / "GAME.PAC", snapshot / "GAME.PAC"), "") << c.name;
        }
        Names entries{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora"};
        if (!fs::exists(status)) entries.erase(entries.begin());
        EXPECT_EQ(test::folder_entries(f.dir.path), entries) << c.name;
    }
}

// Ctrl-C while the tool waits for an answer or copies the backup: the archive
// and any earlier backup stay as they were, a copy cut short takes its
// temporary file with it, and the next backup is whole.
TEST(FaultsTest, AnInterruptedRunLeavesTheArchiveAndNoPartialBackup) {
    struct Case {
        std::string name;
        std::string wait_for;  // a prompt, or empty to wait for the backup's temporary file
        bool backup_made;      // whether this pass's backup was complete when the signal came
    };
    const Case cases[] = {
        {"while a question waits", FIRST_RUN_PROMPT, true},
        {"while the backup copies", "", false},
    };
    for (const Case& c : cases) {
        // Node.js ends at a signal before the program sees it: the copy
        // cannot stop early and take its temporary file with it.
        if (!c.backup_made && test::tool_is_node_build()) continue;
        Folder f;
        {
            Tool tool(f.dir.path);
            tool.type("\n1\n");
            if (c.wait_for.empty()) {
                ASSERT_TRUE(tool.wait_for_temporary(f.dir.path)) << c.name;
            } else {
                ASSERT_TRUE(tool.wait_for_output(c.wait_for)) << c.name;
            }
            tool.send(SIGINT);
            const Ended ended = tool.finish();
            EXPECT_EQ(ended.signal, SIGINT) << c.name;
            EXPECT_EQ(ended.err, "") << c.name;
        }
        EXPECT_EQ(test::file_difference(f.dir / "GAME.PAC", f.archive), "") << c.name;
        if (c.backup_made) {
            EXPECT_EQ(test::file_difference(f.dir / "GAME.PAC.backup", f.archive), "") << c.name;
        } else {
            EXPECT_EQ(test::read_file(f.dir / "GAME.PAC.backup"), "an older backup") << c.name;
        }
        // The copy that was cut short took its temporary file with it.
        EXPECT_EQ(temporaries_in(f.dir.path), Names{}) << c.name;

        // The next run makes a backup and randomizes nothing.
        const auto next = test::run_tool(f.dir.path, "\n1\n0\n0\n0\n0\n0\n0\n0\n0\n0\nnext\n0\n");
        EXPECT_EQ(next.err, "error: end of input\n") << c.name;
        EXPECT_EQ(test::file_difference(f.dir / "GAME.PAC", f.archive), "") << c.name;
        EXPECT_EQ(test::file_difference(f.dir / "GAME.PAC.backup", f.archive), "") << c.name;
        EXPECT_EQ(test::folder_entries(f.dir.path), (Names{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora"}))
            << c.name;
    }
}

// Files that only look like the tool's temporaries belong to someone else:
// every run leaves them as they are, whether it writes a log or not, and the
// archive may itself carry such a name.
TEST(FaultsTest, FilesNamedLikeTemporariesAreLeftAlone) {
    // The tool's own temporaries are ".velmora-" and 8 lowercase hex digits;
    // one that no run holds is a killed run's litter, which the next run
    // removes (FileHandlingTest.TemporariesThatNoRunHoldsAreRemoved).
    const Names bystanders{".velmora-0000000.tmp", ".velmora-0000000G.tmp", "GAME.PAC.backup.partial",
                           "VelmoraWii.partial"};
    for (const std::string log : {"1", "0"}) {
        for (const std::string archive : {"GAME.PAC", "VelmoraWii.partial"}) {
            Folder f(false);
            for (const std::string& name : bystanders)
                if (name != archive) test::write_file(f.dir / name, "a file of the player's: " + name);
            if (archive != "GAME.PAC") fs::rename(f.dir / "GAME.PAC", f.dir / archive);
            const auto result = test::run_tool(
                f.dir.path, archive + "\n1\n0\n0\n0\n0\n0\n0\n0\n0\n0\nnext\n" + log + "\n");
            const std::string what = archive + ", log " + log;
            EXPECT_EQ(result.err, "error: end of input\n") << what;
            EXPECT_EQ(test::file_difference(f.dir / archive, f.archive), "") << what;
            EXPECT_EQ(test::file_difference(f.dir / (archive + ".backup"), f.archive), "") << what;
            for (const std::string& name : bystanders)
                if (name != archive) {
                    EXPECT_EQ(test::read_file(f.dir / name), "a file of the player's: " + name) << what;
                }
            Names entries = bystanders;
            entries.insert(entries.end(),
                           {"GAME.PAC.backup", "GAME.PAC.velmora", archive + ".backup", archive + ".velmora"});
            if (archive == "GAME.PAC") entries.push_back("GAME.PAC");
            if (log == "1") entries.push_back("VelmoraWii_next.txt");
            std::sort(entries.begin(), entries.end());
            entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
            EXPECT_EQ(test::folder_entries(f.dir.path), entries) << what;
        }
    }
}

// Paths and answers the tool cannot use end it with an error that names them,
// before it has touched anything, and without hanging on a named pipe.
TEST(FaultsTest, UnusablePathsAndAnswersEndTheProgramAndTouchNothing) {
    if (const auto& why = unprivileged().unavailable; !why.empty()) GTEST_SKIP() << why;
    const std::string mib(1 << 20, 'x');
    struct Case {
        std::string name;
        std::string answers;
        std::string error;
    };
    const Case cases[] = {
        {"NUL byte in the path, backup asked", std::string("GAME.PAC\0.x\n1\n", 14),
         "error: cannot read GAME.PAC\\x00.x: a file name cannot hold a NUL byte\n"},
        {"NUL byte in the path at load", std::string("GAME.PAC\0.x\n0\n", 14),
         "error: cannot read GAME.PAC\\x00.x: a file name cannot hold a NUL byte\n"},
        {"named pipe, backup asked", "PIPE\n1\n", "error: cannot read PIPE: not a regular file\n"},
        {"named pipe at load", "PIPE\n0\n", "error: cannot read PIPE: not a regular file\n"},
        {"folder, backup asked", "sub\n1\n", "error: cannot read sub: Is a directory\n"},
        {"unreadable file, backup asked", "SECRET.PAC\n1\n",
         "error: cannot read SECRET.PAC: Permission denied\n"},
        {"unreadable file at load", "SECRET.PAC\n0\n", "error: cannot read SECRET.PAC: Permission denied\n"},
        {"NUL byte in a number", std::string("\n0\n1\0\n", 6),
         "error: answer \"1\\x00\" to \"" + FIRST_RUN_PROMPT + "\" is not a whole number\n"},
        {"1 MiB answer that is no number", "\n0\n" + mib + "\n",
         "error: answer \"" + mib.substr(0, 80) + "...\" to \"" + FIRST_RUN_PROMPT +
             "\" is not a whole number\n"},
        {"1 MiB path", mib + "\n0\n",
         "error: cannot read " + mib.substr(0, 256) + "...: " + test::reason_text(std::errc::filename_too_long) +
             "\n"},
    };
    for (const Case& c : cases) {
        Folder f(false);
        ::mkfifo((f.dir / "PIPE").c_str(), 0644);
        fs::create_directory(f.dir / "sub");
        test::write_file(f.dir / "SECRET.PAC", "not for nobody");
        fs::permissions(f.dir / "SECRET.PAC", fs::perms::none);
        f.hand_to_nobody();
        Tool tool(f.dir.path, {true, RLIM_INFINITY});
        tool.type(c.answers);
        const Ended ended = tool.finish();

        EXPECT_EQ(ended.exit_code, 1) << c.name;
        EXPECT_EQ(ended.err, c.error) << c.name;
        EXPECT_EQ(test::file_difference(f.dir / "GAME.PAC", f.archive), "") << c.name;
        EXPECT_EQ(test::read_file(f.dir / "GAME.PAC.backup"), "an older backup") << c.name;
        EXPECT_EQ(test::folder_entries(f.dir.path),
                  (Names{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora", "PIPE", "SECRET.PAC", "sub"}))
            << c.name;
    }
}

// An archive that ends a byte before the last table that a run scans: the
// loot spaces are randomized in memory, then the run stops at the monster
// drops, before anything is written.
TEST(FaultsTest, AnArchiveTooShortForATableIsLeftAsItWas) {
    test::TempDir dir, original;
    for (const auto* folder : {&dir, &original}) {
        archive_maker::make_archive((*folder / "GAME.PAC").string(), ARCHIVE_SEED);
        fs::resize_file(*folder / "GAME.PAC", ARCHIVE_END_OF_TABLES - 1);
    }
    Tool tool(dir.path);
    tool.type("\n0\n0\n0\n0\n0\n0\n0\n1\n0\n0\ns\n1\n");  // drops only, with a log
    const Ended ended = tool.finish();
    EXPECT_EQ(ended.exit_code, 1);
    EXPECT_EQ(ended.err,
              "error: GAME.PAC is too short for the monster drops table: it needs 186520388 bytes and "
              "has 186520387\n");
    EXPECT_EQ(ended.out.find("Writing to GAME.PAC"), std::string::npos);
    EXPECT_EQ(test::file_difference(dir / "GAME.PAC", original / "GAME.PAC"), "");
    EXPECT_EQ(test::folder_entries(dir.path), Names{"GAME.PAC"});
}

// Answers are taken whole: a 1 MiB number counts by its last digit, and a seed
// holding NUL and bytes above 0x7F, sent with CR LF line ends, reaches the log
// as typed, while the log's name replaces only the NUL (and, where names
// are Unicode text, each byte that is not UTF-8).
TEST(FaultsTest, LongAndBinaryAnswersAreTakenWhole) {
    Folder f(false);
    const std::string seed("s\0\x80\xff\x7f", 5);
    const std::string odd = std::string((1 << 20) - 1, '0') + "1";
    Tool tool(f.dir.path);
    tool.type("\r\n" + odd + "\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n" + seed + "\r\n1\r\n");
    const Ended ended = tool.finish();

    EXPECT_EQ(ended.err, "error: end of input\n");
    EXPECT_NE(ended.out.find("Making backup, this might take a while...\nDone.\n"), std::string::npos);
    EXPECT_EQ(test::file_difference(f.dir / "GAME.PAC.backup", f.archive), "");
    // Node.js names files with Unicode text: a byte that is not UTF-8 becomes "_", as on Windows.
    const std::string log_name = test::tool_is_node_build() ? "VelmoraWii_s___\x7f.txt" : "VelmoraWii_s_\x80\xff\x7f.txt";
    ASSERT_EQ(test::folder_entries(f.dir.path), (Names{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora", log_name}));
    EXPECT_NE(test::read_file(f.dir / log_name).find("\n# Seed: " + seed + "\n#####"), std::string::npos);
}

}  // namespace

#endif  // _WIN32
