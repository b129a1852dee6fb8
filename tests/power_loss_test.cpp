// No power cut during a save may lose the game's original tables. A run is
// traced with strace (every write with its file, offset and bytes, every
// flush, creation, rename and removal); power_loss_states.h works out from
// the trace every state the disk may hold after a cut at any point of it;
// each state is laid out in fresh folders and the tool started there. The
// first start must settle the archive to its tables before the run or after
// it, never a mix; a re-roll from there must give what its seed gives on the
// original archive; --restore, after that or straight on the state, must
// give the original archive byte for byte. A start that stops with an error
// must leave the archive and its record as it found them, or settled.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive_maker.h"
#include "game/table_directory.h"
#include "power_loss_states.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using power_loss::Content;
using power_loss::CrashState;
using power_loss::Folder;

constexpr std::uint32_t ARCHIVE_SEED = 11;
const std::string END_OF_INPUT = "error: end of input\n";
// Every call that may change a file or a folder entry. The model follows
// those the tool makes and stops at any other that touches the folder; "?"
// lets strace pass over a call this machine does not have.
const std::string TRACED_CALLS =
    "write,pwrite64,writev,pwritev,pwritev2,fsync,fdatasync,ftruncate,truncate,fallocate,openat,?open,?creat,"
    "?rename,renameat,renameat2,?unlink,unlinkat,?link,linkat,?symlink,symlinkat,?mkdir,mkdirat,?rmdir,"
    "copy_file_range,sendfile";

using test::full_run;
using test::strace_installed;

std::string log_name(const std::string& seed) { return "VelmoraWii_" + seed + ".txt"; }

// The folder's files as the model holds them: an archive from its first table on.
Folder files_in(const fs::path& folder) {
    Folder files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const auto size = static_cast<std::int64_t>(fs::file_size(entry.path()));
        if (size <= LOOT_SPACE_TABLE) {
            files[name] = {0, test::read_file(entry.path())};
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        in.seekg(LOOT_SPACE_TABLE);
        std::string tail(static_cast<std::size_t>(size - LOOT_SPACE_TABLE), '\0');
        in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
        files[name] = {LOOT_SPACE_TABLE, tail};
    }
    return files;
}

// The files in `folder`, which is emptied first; an archive's bytes before
// its held part are the synthetic archive's.
void lay_out(const Folder& files, const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    for (const auto& [name, content] : files) {
        const fs::path path = folder / name;
        if (content.base == 0) {
            test::write_file(path, content.bytes);
            continue;
        }
        archive_maker::make_archive(path.string(), ARCHIVE_SEED);
        {
            std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
            out.seekp(content.base);
            out.write(content.bytes.data(), static_cast<std::streamsize>(content.bytes.size()));
        }
        fs::resize_file(path, static_cast<std::uintmax_t>(content.size()));
    }
    // The machine comes back a while after the cut: a lock file left empty
    // counts as stale once it is a few seconds old.
    for (const auto& file : files)
        fs::last_write_time(folder / file.first, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

// The calls of a run with `answers` in `folder`, which the run changes.
std::vector<power_loss::Call> traced_run(const fs::path& folder, const test::Answers& answers) {
    test::TempDir io;
    test::write_file(io / "answers", test::answer_script(answers));
    // LeakSanitizer cannot look for leaks under a tracer, and would say so.
    const std::string line = "cd \"" + folder.string() +
                             "\" && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -y -xx "
                             "-s 4194304 -o \"" + (io / "trace").string() + "\" -e trace=" + TRACED_CALLS + " \"" +
                             test::tool_path() + "\" < \"" + (io / "answers").string() + "\" > /dev/null 2> \"" +
                             (io / "err").string() + "\"";
    EXPECT_NE(std::system(line.c_str()), -1);
    EXPECT_EQ(test::read_file(io / "err"), END_OF_INPUT) << "the traced run";
    return power_loss::parse_trace(test::read_file(io / "trace"));
}

struct Outcome {
    Content archive;
    std::string log;
};

Outcome clean_run(const test::Answers& answers) {
    test::TempDir dir;
    archive_maker::make_archive((dir / "GAME.PAC").string(), ARCHIVE_SEED);
    EXPECT_EQ(test::run_tool(dir.path, test::answer_script(answers)).err, END_OF_INPUT);
    return {files_in(dir.path).at("GAME.PAC"), test::read_file(dir / log_name(answers.seed))};
}

// The archive and its record (nothing when there is none), which the tool
// keeps in step.
struct Pair {
    Content archive;
    std::optional<Content> record;
    bool operator==(const Pair&) const = default;
};

Pair pair_in(const Folder& files) {
    const auto record = files.find("GAME.PAC.velmora");
    return {files.at("GAME.PAC"), record == files.end() ? std::nullopt : std::optional<Content>(record->second)};
}

// Whether the archive's bytes before its first table are all zero, as the
// made archive's are. The file system's holes are skipped, not read: the
// archive is 186 MB, nearly all of it a hole; where there are no holes it is
// read whole.
bool zero_before_tables(const fs::path& archive) {
    const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    off_t at = ::lseek(fd, 0, SEEK_DATA);
    if (at < 0) at = LOOT_SPACE_TABLE;  // no data at all
    std::vector<char> block(1 << 20);
    bool zero = true;
    while (zero && at < LOOT_SPACE_TABLE) {
        const auto wanted =
            static_cast<std::size_t>(std::min<off_t>(LOOT_SPACE_TABLE - at, static_cast<off_t>(block.size())));
        const ssize_t got = ::pread(fd, block.data(), wanted, at);
        zero = got > 0 && std::all_of(block.begin(), block.begin() + got, [](char c) { return c == 0; });
        at += got;
    }
    ::close(fd);
    return zero;
}

struct Expected {
    Content original;           // the synthetic archive as made
    Pair old, complete;         // before and after the traced run
    std::string log_name, log;  // the traced run's change log
    test::Answers reroll;
    Outcome reroll_outcome;  // of `reroll` on the original archive
};

// Whether the archive in `folder` is the original synthetic archive, byte for byte.
bool original_archive(const fs::path& folder, const Expected& expected) {
    return files_in(folder).at("GAME.PAC") == expected.original && zero_before_tables(folder / "GAME.PAC");
}

struct Tally {
    int old = 0, complete = 0;
    std::map<std::string, int> refusals;  // by the error that stopped the start
};

// Starts the tool in `folder`; whether it went through (the dialogue to the
// end of its input). One that stops with an error must leave the archive
// and its record as it found them, or settled to their state before or
// after the traced run (the journal played back), and no other journal.
bool went_through(const fs::path& folder, const std::string& script, const std::vector<std::string>& arguments,
                  const Expected& expected, const std::string& how, Tally& tally) {
    const Folder before = files_in(folder);
    const test::ToolResult result = test::run_tool(folder, script, arguments);
    if (arguments.empty() ? result.err == END_OF_INPUT : result.exit_code == 0 && result.err.empty()) return true;
    ++tally.refusals[result.err];
    const Folder after = files_in(folder);
    const Pair now = pair_in(after);
    EXPECT_TRUE(now == pair_in(before) || now == expected.old || now == expected.complete)
        << "a start that stopped with \"" << result.err << "\" left another archive or record after " << how;
    const auto journal = after.find("GAME.PAC.velmora-journal");
    EXPECT_TRUE(journal == after.end() ||
                (before.contains(journal->first) && before.at(journal->first) == journal->second))
        << "a start that stopped with \"" << result.err << "\" left a journal after " << how;
    return false;
}

void check_state(const CrashState& state, const Expected& expected, Tally& tally) {
    const std::string& how = state.how;
    test::TempDir dir;
    lay_out(state.files, dir.path);
    // The answer to the path question settles an interrupted save.
    if (went_through(dir.path, "\n", {}, expected, how, tally)) {
        const Folder files = files_in(dir.path);
        const Pair now = pair_in(files);
        const bool old = now == expected.old, complete = now == expected.complete;
        EXPECT_TRUE(old || complete) << "a mix of old and new tables or records after " << how;
        tally.old += old;
        tally.complete += complete;
        EXPECT_FALSE(files.contains("GAME.PAC.velmora-journal")) << how;
        if (files.contains(expected.log_name)) {
            EXPECT_TRUE(complete) << "a change log beside tables it did not make after " << how;
            EXPECT_TRUE(files.at(expected.log_name).bytes == expected.log) << how;
        }
    }
    if (went_through(dir.path, test::answer_script(expected.reroll), {}, expected, how, tally)) {
        const Folder files = files_in(dir.path);
        EXPECT_TRUE(files.at("GAME.PAC") == expected.reroll_outcome.archive) << "the re-roll after " << how;
        const auto log = files.find(log_name(expected.reroll.seed));
        EXPECT_TRUE(log != files.end() && log->second.bytes == expected.reroll_outcome.log) << how;
    }
    went_through(dir.path, "", {"--restore"}, expected, how, tally);
    EXPECT_TRUE(original_archive(dir.path, expected)) << "--restore after a re-roll after " << how;

    // --restore straight on what the cut left.
    lay_out(state.files, dir.path);
    went_through(dir.path, "", {"--restore"}, expected, how, tally);
    EXPECT_TRUE(original_archive(dir.path, expected)) << "--restore after " << how;
}

// Traces a run with `answers` on what `folder` holds now, and checks every
// state a power cut during it may leave.
void check_every_cut(const fs::path& folder, const test::Answers& answers) {
    Expected expected;
    {
        test::TempDir original;
        archive_maker::make_archive((original / "GAME.PAC").string(), ARCHIVE_SEED);
        expected.original = files_in(original.path).at("GAME.PAC");
        ASSERT_TRUE(zero_before_tables(original / "GAME.PAC"));
    }
    expected.reroll = full_run("check");
    expected.reroll_outcome = clean_run(expected.reroll);

    const Folder before = files_in(folder);
    const std::vector<power_loss::Call> calls = traced_run(folder, answers);
    const Folder after = files_in(folder);
    expected.old = pair_in(before);
    expected.complete = pair_in(after);
    ASSERT_FALSE(expected.old.archive == expected.complete.archive) << "the run changed nothing";
    expected.log_name = log_name(answers.seed);
    expected.log = test::read_file(folder / expected.log_name);

    power_loss::Model model = power_loss::model_of(before, fs::canonical(folder).string());
    std::vector<CrashState> states;
    std::set<std::array<std::uint8_t, 64>> seen;
    power_loss::add_crash_states(model, "a cut before the run", states, seen);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        power_loss::apply(model, calls[i]);
        power_loss::add_crash_states(
            model, "a cut after call " + std::to_string(i + 1) + " (" + power_loss::describe(model, calls[i]) + ")",
            states, seen);
    }
    ASSERT_EQ(power_loss::differences(power_loss::volatile_folder(model), after), "")
        << "the model of the trace does not end where the run did";

    // The states must hold what the journal is for: an archive part written.
    int mixed = 0;
    for (const CrashState& state : states) {
        const auto archive = state.files.find("GAME.PAC");
        ASSERT_TRUE(archive != state.files.end()) << "no archive after " << state.how;
        mixed += archive->second != expected.old.archive && archive->second != expected.complete.archive;
    }
    EXPECT_GT(mixed, 0);

    Tally tally;
    for (const CrashState& state : states) check_state(state, expected, tally);
    std::cout << "[ states   ] " << states.size() << " states a power cut may leave, from " << calls.size()
              << " traced calls: " << mixed << " with a part-written archive; settled to " << tally.old
              << " old and " << tally.complete << " new archives\n";
    for (const auto& [error, starts] : tally.refusals)
        std::cout << "[ states   ] " << starts << " starts stopped with " << error;
    EXPECT_GT(tally.old, 0);
    EXPECT_GT(tally.complete, 0);
}

TEST(PowerLossTest, NoCutDuringAFirstRunLosesTheOriginalTables) {
    if (!strace_installed()) GTEST_SKIP() << "strace is not installed, so the run's calls cannot be traced";
    test::TempDir dir;
    archive_maker::make_archive((dir / "GAME.PAC").string(), ARCHIVE_SEED);
    check_every_cut(dir.path, full_run("first"));
}

TEST(PowerLossTest, NoCutDuringAReRollLosesTheOriginalTables) {
    if (!strace_installed()) GTEST_SKIP() << "strace is not installed, so the run's calls cannot be traced";
    test::TempDir dir;
    archive_maker::make_archive((dir / "GAME.PAC").string(), ARCHIVE_SEED);
    ASSERT_EQ(test::run_tool(dir.path, test::answer_script(full_run("first"))).err, END_OF_INPUT);
    check_every_cut(dir.path, full_run("again"));
}

}  // namespace

#endif  // _WIN32
