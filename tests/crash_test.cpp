// The tool killed at every write-class system call of a full run: strace
// stops it with SIGKILL on entering the call, as a crash, a kill or a power
// loss would. Started again on the archive, the tool must find it exactly as
// it was before the run or exactly as the run would have left it, and a
// re-roll from there must give what the same seed gives on the original.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archive_maker.h"
#include "data/table_directory.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t ARCHIVE_SEED = 11;
const std::string TRACED_CALLS =
    "write,pwrite64,writev,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,ftruncate,openat";

bool strace_installed() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// Every area on, prices and shuffles too, with a log.
test::Answers full_run(const std::string& seed) {
    test::Answers a;
    a.equip = a.magic = a.classes = a.monsters = a.consumables = a.shops = a.drops = a.prices = "1";
    a.equip_shuffle = a.class_shuffle = "1";
    a.weapon_variance = a.shield_variance = a.accessory_variance = "0.5";
    a.offense_variance = a.defense_variance = a.field_variance = "0.5";
    a.base_variance = a.levelup_variance = a.salary_variance = a.capacity_variance = "0.5";
    a.monster_variance = a.price_variance = "0.5";
    a.consumable_shuffle = a.exploits = "1";
    a.seed = seed;
    return a;
}

// `command` run in `folder` with `answers` on its standard input; the exit
// status, or 128 + the signal that ended it.
int run_in(const fs::path& folder, const std::string& command, const std::string& answers) {
    test::TempDir io;
    test::write_file(io / "answers", answers);
    const std::string line = "cd \"" + folder.string() + "\" && " + command + " < \"" +
                             (io / "answers").string() + "\" > \"" + (io / "out").string() +
                             "\" 2> \"" + (io / "err").string() + "\"";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
    int left_old = 0, left_new = 0, played_back = 0;
    test::TempDir dir;
    for (const Point& point : points) {
        reset(dir.path);
        const int status = run_in(dir.path,
                                  "strace -qq -o /dev/null -e trace=" + point.call + " -e inject=" + point.call +
                                      ":signal=KILL:when=" + std::to_string(point.ordinal) + " " + test::tool_path(),
                                  first_script);
        ASSERT_EQ(status, 128 + SIGKILL) << "not stopped at " << point.line;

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
              << " needed the journal\n";
    EXPECT_EQ(left_old + left_new, static_cast<int>(points.size()));
    EXPECT_GT(played_back, 0);
}

}  // namespace

#endif  // _WIN32
