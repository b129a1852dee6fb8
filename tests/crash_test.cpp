// The tool killed at every write-class system call of a full run: strace
// holds it there (SIGSTOP as the call is made), and once another run has
// tried the archive meanwhile, it is killed, as a crash, a kill or a power
// loss would. The other run must refuse the archive at once and change
// nothing while the first holds it. Started again on the archive, the tool
// must find it exactly as it was before the run or exactly as the run would
// have left it, and a re-roll from there must give what the same seed gives
// on the original.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <map>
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

constexpr std::uint32_t ARCHIVE_SEED = 11;
const std::string TRACED_CALLS =
    "write,pwrite64,writev,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,ftruncate,openat";

using test::full_run;
using test::strace_installed;

struct Ended {
    int status = 0;  // the exit status, or 128 + the signal that ended it
    std::string err;
};

// `command` run in `folder` with `answers` on its standard input.
Ended run_in(const fs::path& folder, const std::string& command, const std::string& answers) {
    test::TempDir io;
    test::write_file(io / "answers", answers);
    const std::string line = "cd \"" + folder.string() + "\" && " + command + " < \"" +
                             (io / "answers").string() + "\" > \"" + (io / "out").string() +
                             "\" 2> \"" + (io / "err").string() + "\"";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), test::read_file(io / "err")};
}

// The bytes the tool may ever write, from the lowest table window to the end
// of the archive, and the archive's length. The bytes before them are
// compared whole once, at the end.
std::string tables_of(const fs::path& archive) {
    std::ifstream in(archive, std::ios::binary);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::int64_t>(in.tellg());
    std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(size - LOOT_SPACE_TABLE, 0)), '\0');
    in.seekg(LOOT_SPACE_TABLE);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return std::to_string(size) + ":" + bytes;
}

void reset(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    archive_maker::make_archive((folder / "GAME.PAC").string(), ARCHIVE_SEED);
}

struct Result {
    std::string tables;
    std::string log;
};

Result direct_run(const test::Answers& answers, const std::string& log_name) {
    test::TempDir dir;
    reset(dir.path);
    test::run_tool(dir.path, test::answer_script(answers));
    return {tables_of(dir / "GAME.PAC"), test::read_file(dir / log_name)};
}

// The tool, run under strace in `folder` with `answers` on its standard
// input, held by SIGSTOP once the `ordinal`-th call of `call` is made.
struct HeldTool {
    pid_t tracer = -1;
    pid_t tool = -1;

    HeldTool(const fs::path& folder, const fs::path& answers, const std::string& call, int ordinal) {
        const fs::path trace = answers.parent_path() / "held.trace";
        fs::remove(trace);
        const std::string line = "exec strace -qq -o \"" + trace.string() + "\" -e trace=" + call + " -e inject=" +
                                 call + ":signal=STOP:when=" + std::to_string(ordinal) + " " VELMORA_BINARY " < \"" +
                                 answers.string() + "\" > /dev/null 2>&1";
        const std::string where = folder.string();
        tracer = ::fork();
        if (tracer == 0) {
            if (::chdir(where.c_str()) != 0) ::_exit(127);
            ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // strace tells when the stop has come; the tool is its child that
        // runs the binary (strace may first start another to try the
        // system's tracing).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream traced(trace);
            const std::string text((std::istreambuf_iterator<char>(traced)), std::istreambuf_iterator<char>());
            if (text.find("--- stopped by SIGSTOP ---") != std::string::npos) {
                std::ifstream children("/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) +
                                       "/children");
                for (pid_t child; children >> child;) {
                    std::ifstream command("/proc/" + std::to_string(child) + "/cmdline");
                    std::string program;
                    std::getline(command, program, '\0');
                    if (program == VELMORA_BINARY) tool = child;
                }
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Kills the held tool; the status strace ends with.
    int kill() {
        if (tool > 0) ::kill(tool, SIGKILL);
        int status = 0;
        ::waitpid(tracer, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

// The name of the lock file of `archive`, which the refusal names.
std::string lock_name_of(const fs::path& archive) {
    std::error_code error;
    return std::string(platform::file_name_of(lock_file_path(archive.string(), error)));
}

// Whether some process holds the archive's lock.
bool archive_locked(const fs::path& archive) {
    std::error_code error;
    platform::File file = platform::open_existing(archive.string(), platform::Access::read, error);
    return file.is_open() && !platform::try_lock(file, error) && !error;
}

struct Point {
    std::string call;  // the system call
    int ordinal = 0;   // its how-manieth call of that name, from 1
    std::string line;  // as strace showed it
};

// The write-class calls of a run with `answers`, in order: every write,
// flush, rename and removal, and every open that may create or write.
std::vector<Point> write_calls(const std::string& answers) {
    test::TempDir dir;
    reset(dir.path);
    const fs::path trace = dir.path.parent_path() / (dir.path.filename().string() + ".trace");
    run_in(dir.path, "strace -qq -o \"" + trace.string() + "\" -e trace=" + TRACED_CALLS + " " + test::tool_path(),
           answers);
    const std::string text = test::read_file(trace);
    fs::remove(trace);
    std::vector<Point> points;
    std::map<std::string, int> seen;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // A call's line is its name, then its arguments in parentheses.
        const std::size_t open = line.find('(');
        if (open == std::string::npos || open == 0 ||
            line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != open)
            continue;
        const std::string name = line.substr(0, open);
        const int ordinal = ++seen[name];
        const bool opens_to_read = name == "openat" && line.find("O_CREAT") == std::string::npos &&
                                   line.find("O_RDWR") == std::string::npos &&
                                   line.find("O_WRONLY") == std::string::npos;
        if (!opens_to_read) points.push_back({name, ordinal, line});
    }
    return points;
}

TEST(CrashTest, AKillAtAnyWriteLeavesTheArchiveOldOrNewAndARerollEqualsTheDirectRun) {
    if (!strace_installed()) GTEST_SKIP() << "strace is not installed, so the tool cannot be stopped at a call";
    const test::Answers first = full_run("first"), reroll = full_run("again");
    const std::string first_script = test::answer_script(first);
    const std::string reroll_script = test::answer_script(reroll);

    test::TempDir original_dir;
    reset(original_dir.path);
    const std::string original = tables_of(original_dir / "GAME.PAC");
    const Result uninterrupted = direct_run(first, "VelmoraWii_first.txt");
    const Result expected_reroll = direct_run(reroll, "VelmoraWii_again.txt");
    ASSERT_NE(uninterrupted.tables, original) << "the run changed nothing";

    const std::vector<Point> points = write_calls(first_script);
    ASSERT_GT(points.size(), 20U);
    int left_old = 0, left_new = 0, played_back = 0, refused = 0;
    test::TempDir dir, io;
    test::write_file(io / "answers", first_script);
    for (const Point& point : points) {
        reset(dir.path);
        HeldTool held(dir.path, io / "answers", point.call, point.ordinal);
        ASSERT_GT(held.tool, 0) << "not held at " << point.line;
        // Before the path answer the tool holds nothing yet; from then on it
        // holds the archive, and a run meanwhile must keep away.
        if (archive_locked(dir / "GAME.PAC")) {
            const std::string tables_then = tables_of(dir / "GAME.PAC");
            const auto meanwhile = test::run_tool(dir.path, reroll_script);
            EXPECT_EQ(meanwhile.err,
                      "error: another run of velmora-randomizer is working on GAME.PAC; nothing was done: start "
                      "again once it has finished; if no run is working on it, remove " +
                          lock_name_of(dir / "GAME.PAC") + " beside it\n")
                << point.line;
            EXPECT_EQ(tables_of(dir / "GAME.PAC"), tables_then) << point.line;
            ++refused;
        }
        ASSERT_EQ(held.kill(), 128 + SIGKILL) << "not stopped at " << point.line;

        // Started again: the answer to the path question plays a journal back.
        const auto restart = test::run_tool(dir.path, "\n");
        EXPECT_EQ(restart.err, "error: end of input\n") << point.line;
        if (restart.out.find("The last save of this archive was interrupted") != std::string::npos) ++played_back;
        EXPECT_FALSE(fs::exists(dir / "GAME.PAC.velmora-journal")) << point.line;
        const std::string tables = tables_of(dir / "GAME.PAC");
        const bool old = tables == original, complete = tables == uninterrupted.tables;
        EXPECT_TRUE(old || complete) << "a mix of old and new tables after a kill at " << point.line;
        left_old += old;
        left_new += complete;
        if (fs::exists(dir / "VelmoraWii_first.txt")) {
            EXPECT_TRUE(complete) << point.line;
            EXPECT_EQ(test::read_file(dir / "VelmoraWii_first.txt"), uninterrupted.log) << point.line;
        }

        const auto again = test::run_tool(dir.path, reroll_script);
        EXPECT_EQ(again.err, "error: end of input\n") << point.line;
        EXPECT_EQ(tables_of(dir / "GAME.PAC"), expected_reroll.tables) << "re-roll after a kill at " << point.line;
        EXPECT_EQ(test::read_file(dir / "VelmoraWii_again.txt"), expected_reroll.log) << point.line;
    }
    // The bytes before the tables, whole, after the last point.
    const std::string difference = test::file_difference(dir / "GAME.PAC", original_dir / "GAME.PAC");
    const std::string prefix = "first difference at byte ";
    ASSERT_EQ(difference.substr(0, prefix.size()), prefix);
    EXPECT_GE(std::stoll(difference.substr(prefix.size())), LOOT_SPACE_TABLE);
    std::cout << "[ points   ] " << points.size() << " write-class calls: " << left_old
              << " left the original tables, " << left_new << " the complete run, " << played_back
              << " needed the journal, " << refused << " kept a run meanwhile away\n";
    EXPECT_EQ(left_old + left_new, static_cast<int>(points.size()));
    EXPECT_GT(played_back, 0);
    EXPECT_GT(refused, static_cast<int>(points.size()) / 2);
}

// The last steps of a save failing, made to fail by strace: the record that
// cannot take its name stops the save before the archive is touched; a
// journal that cannot be removed, or whose removal cannot be made durable,
// leaves the archive written, and the message tells what the next start does.
TEST(CrashTest, FailuresOfTheLastStepsSayWhatHappenedAndWhatComesNext) {
    if (!strace_installed()) GTEST_SKIP() << "strace is not installed, so no call can be made to fail";
    const std::string script = test::answer_script(full_run("first"));
    test::TempDir original_dir;
    reset(original_dir.path);
    const std::string original = tables_of(original_dir / "GAME.PAC");
    const Result uninterrupted = direct_run(full_run("first"), "VelmoraWii_first.txt");

    const std::vector<Point> points = write_calls(script);
    const auto find = [&points](const std::string& call, const std::string& holding, std::size_t from = 0) {
        for (std::size_t i = from; i < points.size(); ++i)
            if (points[i].call.rfind(call, 0) == 0 && points[i].line.find(holding) != std::string::npos) return i;
        return points.size();
    };
    const std::size_t record_rename = find("rename", "\"GAME.PAC.velmora\"");
    const std::size_t journal_removal = find("unlink", "GAME.PAC.velmora-journal\"");
    const std::size_t folder_flush = find("fsync", "", journal_removal);
    ASSERT_LT(folder_flush, points.size()) << "the save's calls were not found";

    struct Case {
        std::string name;
        std::size_t point;
        std::string error;
        bool written;  // the archive holds the run's tables after the failure
        bool next_start_puts_back;
    };
    const Case cases[] = {
        {"the record's rename", record_rename,
         "error: cannot write GAME.PAC.velmora: Permission denied; GAME.PAC was not written\n", false, false},
        {"the journal's removal", journal_removal,
         "error: cannot remove GAME.PAC.velmora-journal: Permission denied; GAME.PAC was written, and the next "
         "start of the tool removes the journal\n",
         true, false},
        {"the flush of the journal's removal", folder_flush,
         "error: cannot remove GAME.PAC.velmora-journal durably: Permission denied; GAME.PAC was written, and "
         "should the journal come back after a system stop, the next start of the tool removes it\n",
         true, false},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        reset(dir.path);
        const Point& point = points[c.point];
        // LeakSanitizer cannot look for leaks under a tracer, and would say so.
        const Ended ended = run_in(dir.path,
                                   "ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -e trace=" + point.call + " -e inject=" + point.call +
                                       ":error=EACCES:when=" + std::to_string(point.ordinal) + " " VELMORA_BINARY,
                                   script);
        EXPECT_EQ(ended.status, 1) << c.name;
        EXPECT_EQ(ended.err, c.error) << c.name;
        EXPECT_EQ(tables_of(dir / "GAME.PAC"), c.written ? uninterrupted.tables : original) << c.name;
        const auto next = test::run_tool(dir.path, "\n");
        EXPECT_EQ(next.out.find("The last save of this archive was interrupted") != std::string::npos,
                  c.next_start_puts_back)
            << c.name;
        EXPECT_EQ(tables_of(dir / "GAME.PAC"), c.written && !c.next_start_puts_back ? uninterrupted.tables : original)
            << c.name;
        EXPECT_FALSE(fs::exists(dir / "GAME.PAC.velmora-journal")) << c.name;
    }
}

// A read that fails while the journal of an interrupted save is checked
// proves nothing about the archive: the start ends with the error, the
// journal stays, nothing is written, and the next start plays it back.
TEST(CrashTest, AReadErrorWhileTheJournalIsCheckedLeavesItForTheNextStart) {
    if (!strace_installed()) GTEST_SKIP() << "strace is not installed, so no read can be made to fail";
    test::TempDir original_dir, dir;
    reset(original_dir.path);
    reset(dir.path);
    const fs::path archive = dir / "GAME.PAC";
    std::string tables(64, '\0');
    {
        std::fstream stream(archive, std::ios::in | std::ios::out | std::ios::binary);
        stream.seekg(WEAPON_TABLE);
        stream.read(tables.data(), 64);
        std::string written = tables;
        written[10] ^= 0x5A;
        write_save_journal(archive.string(), static_cast<std::int64_t>(fs::file_size(archive)),
                           {Stretch{WEAPON_TABLE, Bytes(tables.begin(), tables.end()), Bytes(written.begin(), written.end())}},
                           std::nullopt);
        stream.seekp(WEAPON_TABLE);
        stream.write(written.data(), 64);  // the save had written its stretch
    }
    const std::string journal = test::read_file(dir / "GAME.PAC.velmora-journal");
    const Ended failed = run_in(dir.path,
                                "ASAN_OPTIONS=detect_leaks=0 strace -qq -o /dev/null -P \"" + archive.string() +
                                    "\" -e trace=pread64 -e inject=pread64:error=EIO:when=1 " VELMORA_BINARY,
                                "\n");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "error: cannot read GAME.PAC to check it against GAME.PAC.velmora-journal: "
                          "Input/output error; nothing was changed: start the tool again\n");
    EXPECT_EQ(test::read_file(dir / "GAME.PAC.velmora-journal"), journal);
    EXPECT_EQ(test::folder_entries(dir.path), (std::vector<std::string>{"GAME.PAC", "GAME.PAC.velmora-journal"}));

    const auto next = test::run_tool(dir.path, "\n");
    EXPECT_NE(next.out.find("The last save of this archive was interrupted; the archive is back as it was before it."),
              std::string::npos)
        << next.out;
    EXPECT_EQ(test::file_difference(archive, original_dir / "GAME.PAC"), "");
}

}  // namespace

#endif  // _WIN32
