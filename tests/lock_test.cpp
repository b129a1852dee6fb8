// The one lock that every build takes and honours: the system's lock where
// there is one, and a lock file beside the locked file. Stale lock files
// (a process gone, a pid given to a later process, an empty file of an older
// build) are taken over; a living run's is honoured, also an older Node.js
// build's, and the refusal names it. Temporaries held by either kind of lock
// stay; a native and a Node.js run on one archive never both save.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive_maker.h"
#include "files/lock_file.h"
#include "base/sha256.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

constexpr std::uint32_t ARCHIVE_SEED = 17;
const std::string SETTINGS = "[equipment]\nenabled = true\nweapon_variance = 0.5\n";
// No process has this id: a pid_t holds it, but no system hands it out.
constexpr std::uint64_t DEAD_PID = 2147483647;
const std::string TOKEN = "0123456789abcdef";

std::string hex(const std::array<std::uint8_t, 32>& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// Every entry of the folder, lock files too (test::folder_entries leaves
// those out).
Names all_entries(const fs::path& folder) {
    Names names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The lock file's name for `file`, worked out as the older Node.js build did:
// ".velmora-lock-" and 16 hex digits of the SHA-256 of the real path.
std::string lock_name_for(const fs::path& file) {
    std::error_code error;
    const std::string real = platform::resolved_path(file.string(), error);
    EXPECT_FALSE(error) << error.message();
    return ".velmora-lock-" + hex(sha256(real)).substr(0, 16);
}

std::string this_host() {
    std::string host = platform::host_name();
    return host.empty() ? "-" : host;
}

// A lock file's line for process `pid` started at `start` on this host.
std::string line_of(std::uint64_t pid, std::uint64_t start) {
    return std::to_string(pid) + " " + this_host() + " " + std::to_string(start) + " " + TOKEN + "\n";
}

std::string this_process_line() {
    const platform::ProcessIdentity me = platform::this_process();
    return line_of(me.id, me.start);
}

void make_old(const fs::path& file) {
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::minutes(1));
}

std::string busy_message(const std::string& name, const fs::path& archive) {
    return "error: another run of velmora-randomizer is working on " + name +
           "; nothing was done: start again once it has finished; if no run is working on it, remove " +
           lock_name_for(archive) + " beside it\n";
}

struct Archive {
    test::TempDir dir;
    fs::path path = dir / "GAME.PAC";
    Archive() {
        archive_maker::make_archive(path.string(), ARCHIVE_SEED);
        test::write_file(settings(), SETTINGS);
    }
    ~Archive() { fs::remove(settings()); }
    // Beside the folder, so the folder holds only what the tool leaves.
    fs::path settings() const { return dir.path.parent_path() / (dir.path.filename().string() + ".toml"); }
    fs::path lock() const { return dir / lock_name_for(path); }
    std::vector<std::string> run(const std::string& seed) const {
        return {"GAME.PAC", "--settings", settings().string(), "--seed", seed, "--no-log"};
    }
};

// The archive a settings run with `seed` leaves on an archive of its own.
std::string direct_run(const std::string& seed) {
    Archive a;
    const auto result = test::run_tool(a.dir.path, "", a.run(seed));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return test::read_file(a.path);
}

// The digest of the names, against the standard's vectors and lengths at
// the edges of its padding.
TEST(LockTest, Sha256MatchesTheStandardTestVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const auto& [message, digest] : cases) EXPECT_EQ(hex(sha256(message)), digest) << message.size();
}

#ifndef _WIN32
// Through a link in another folder, the lock of the file it leads to, beside
// that file, named as the older Node.js build named it.
TEST(LockTest, EveryNameOfAFileFindsItsOneLockFile) {
    Archive a;
    fs::create_directory(a.dir / "elsewhere");
    fs::create_symlink("../GAME.PAC", a.dir / "elsewhere" / "LINK.PAC");
    std::error_code error;
    const std::string folder = platform::resolved_path(a.dir.path.string(), error);
    for (const fs::path& name : {a.path, a.dir / "elsewhere" / "LINK.PAC", a.dir / "elsewhere" / ".." / "GAME.PAC"})
        EXPECT_EQ(lock_file_path(name.string(), error), folder + "/" + lock_name_for(a.path)) << name;
}
#endif

// A stale lock is taken over, the run saves as if there had been none, and
// no lock file or part of one stays.
TEST(LockTest, StaleLocksAreTakenOver) {
    struct Case {
        std::string name;
        std::string line;
        bool old;  // made a minute ago
        bool guarded = false;  // beside it the take-over guard of a taker killed a minute ago
    };
    const platform::ProcessIdentity me = platform::this_process();
    const std::vector<Case> cases = {
        {"a process that is gone", line_of(DEAD_PID, 0), false},
        {"an older Node.js build's lock of a process that is gone", std::to_string(DEAD_PID) + " " + this_host(),
         false},
        {"an empty lock file made a minute ago", "", true},
        {"an unreadable lock file made a minute ago", "\x01\x02 not a lock line", true},
        // This test's process lives, but did not start then: its pid was
        // given to it after the lock's owner ended.
        {"a pid that a later process got", line_of(me.id, me.start + 1), false},
        {"a process that is gone, and a taker killed while it took the lock over", line_of(DEAD_PID, 0), false,
         true},
    };
    ASSERT_NE(me.start, 0U) << "this system does not tell when a process started";
    const std::string expected = direct_run("stale");
    for (const Case& c : cases) {
        Archive a;
        test::write_file(a.lock(), c.line);
        if (c.old) make_old(a.lock());
        if (c.guarded) {
            const fs::path guard = a.lock().string() + ".take-over";
            test::write_file(guard, "");
            make_old(guard);
        }
        const auto result = test::run_tool(a.dir.path, "", a.run("stale"));
        EXPECT_EQ(result.exit_code, 0) << c.name << ": " << result.err;
        EXPECT_TRUE(test::read_file(a.path) == expected) << c.name;
        EXPECT_EQ(all_entries(a.dir.path), (Names{"GAME.PAC", "GAME.PAC.velmora"})) << c.name;
    }
}

// A living run's lock keeps every build away, whichever build made it; the
// refusal names the lock file, which stays as it was, as does the archive.
TEST(LockTest, LivingLocksAreHonoured) {
    struct Case {
        std::string name;
        std::string line;
    };
    const Case cases[] = {
        {"this test's process", this_process_line()},
        {"an older Node.js build's lock of a living process",
         std::to_string(platform::this_process().id) + " " + this_host()},
        // Another machine's process cannot be asked after: only the one who
        // knows it is gone may remove the lock, as the refusal says.
        {"a process of another host", std::to_string(DEAD_PID) + " other-host.invalid 0 " + TOKEN + "\n"},
        {"an empty lock file just made", ""},
    };
    for (const Case& c : cases) {
        Archive a, original;
        test::write_file(a.lock(), c.line);
        const Names entries = all_entries(a.dir.path);
        const auto result = test::run_tool(a.dir.path, "", a.run("x"));
        EXPECT_EQ(result.exit_code, 1) << c.name;
        EXPECT_EQ(result.err, busy_message("GAME.PAC", a.path)) << c.name;
        EXPECT_EQ(test::file_difference(a.path, original.path), "") << c.name;
        EXPECT_EQ(test::read_file(a.lock()), c.line) << c.name;
        EXPECT_EQ(all_entries(a.dir.path), entries) << c.name;
    }
}

// A temporary whose lock file a living process holds is another run's, of
// whichever build, even with no system lock on it: it stays. Litter goes: a
// temporary whose lock file names a process that is gone, with that lock
// file; the lock file of a file that is gone; a lock file left half made.
// A lock file being made just now stays.
TEST(LockTest, ATemporaryHeldByItsLockFileStaysAndStaleLockFilesGo) {
    Archive a;
    const std::string held = ".velmora-0123abcd.tmp", left = ".velmora-89abcdef.tmp";
    test::write_file(a.dir / held, "another run's");
    test::write_file(a.dir / left, "a killed run's");
    const std::string held_lock = lock_name_for(a.dir / held), left_lock = lock_name_for(a.dir / left);
    test::write_file(a.dir / held_lock, this_process_line());
    test::write_file(a.dir / left_lock, line_of(DEAD_PID, 0));
    const std::string gone_file_lock = ".velmora-lock-00112233445566ff";
    test::write_file(a.dir / gone_file_lock, line_of(DEAD_PID, 0));
    const std::string half_made = gone_file_lock + "." + TOKEN, being_made = held_lock + ".fedcba9876543210";
    test::write_file(a.dir / half_made, "");
    make_old(a.dir / half_made);
    test::write_file(a.dir / being_made, "");

    const auto result = test::run_tool(a.dir.path, "", a.run("x"));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(test::read_file(a.dir / held), "another run's");
    EXPECT_EQ(test::read_file(a.dir / held_lock), this_process_line());
    Names expected{held, held_lock, being_made, "GAME.PAC", "GAME.PAC.velmora"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all_entries(a.dir.path), expected);
}

#ifndef _WIN32

using namespace std::chrono_literals;

const std::string BACKUP_PROMPT = "Make a backup of the .pac file? [0-1] (Recommended if you haven't yet)> ";

// A run of `tool` in the dialogue, in `folder`, its answers typed through a
// pipe, so that it can be held at a question; its output goes to files
// beside the folder.
class DialogueRun {
public:
    DialogueRun(const std::string& tool, const fs::path& folder) {
        ::signal(SIGPIPE, SIG_IGN);  // an answer to a run that has ended is only lost
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        const int out = ::open((io_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open((io_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const std::string where = folder.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::dup2(in[0], 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(where.c_str()) != 0)
                ::_exit(127);
            ::signal(SIGPIPE, SIG_DFL);
            ::execl(tool.c_str(), tool.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out);
        ::close(err);
        input_ = in[1];
        if (pid_ < 0) throw std::runtime_error("fork failed");
    }

    ~DialogueRun() {
        if (input_ >= 0) ::close(input_);
        if (!ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
        }
    }

    DialogueRun(const DialogueRun&) = delete;
    DialogueRun& operator=(const DialogueRun&) = delete;

    void type(const std::string& answers) {
        if (::write(input_, answers.data(), answers.size()) != static_cast<ssize_t>(answers.size()))
            ADD_FAILURE() << "the answers did not reach the run";
    }

    // Waits until the run has printed `text` and waits at it (true) or has
    // ended (false).
    bool waits_at(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (test::read_file(io_ / "out").find(text) != std::string::npos) return true;
            if (ended()) return false;
            std::this_thread::sleep_for(1ms);
        }
        ADD_FAILURE() << "the run neither reached its question nor ended";
        return false;
    }

    // Ends the input; the exit status once the run has ended.
    int finish() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
        if (!ended_) ::waitpid(pid_, &status_, 0);
        ended_ = true;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }

    std::string err() const { return test::read_file(io_ / "err"); }

private:
    bool ended() {
        if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return ended_;
    }

    test::TempDir io_;
    pid_t pid_ = -1;
    int input_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

// The answers after the path of a dialogue run that saves, and what it leaves.
struct Saving {
    std::string rest;
    std::string archive;
    std::string log;
};

Saving saving_run(const std::string& seed, const std::string& name) {
    test::Answers answers = test::every_area(seed);
    answers.path = name;
    const std::string script = test::answer_script(answers);
    test::TempDir dir;
    archive_maker::make_archive((dir / "GAME.PAC").string(), ARCHIVE_SEED);
    if (name != "GAME.PAC") fs::create_symlink("GAME.PAC", dir / name);
    const auto result = test::run_tool(dir.path, script);
    EXPECT_EQ(result.err, "error: end of input\n");
    const std::string log_name = "VelmoraWii_" + seed + ".txt";
    return {script.substr(script.find('\n') + 1), test::read_file(dir / "GAME.PAC"), test::read_file(dir / log_name)};
}

// A native run and a Node.js run on one archive, through two of its names:
// while one holds it at a question, the other is refused and changes
// nothing; then the first saves, and its record is whole (a re-roll from it
// gives what the same seed gives on the original).
TEST(LockTest, NativeAndNodeRunsOnOneArchiveNeverBothWork) {
    if (!test::tool_is_node_build()) GTEST_SKIP() << "needs the Node.js build beside the native one";
    const std::string native = VELMORA_BINARY, node = test::tool_path();
    const std::string reroll = direct_run("again");
    for (const bool native_holds : {true, false}) {
        const std::string holder = native_holds ? native : node, other = native_holds ? node : native;
        const std::string holders_name = native_holds ? "GAME.PAC" : "LINK.PAC";
        const std::string others_name = native_holds ? "LINK.PAC" : "GAME.PAC";
        const Saving saved = saving_run("held", holders_name);
        Archive a, original;
        fs::create_symlink("GAME.PAC", a.dir / "LINK.PAC");
        DialogueRun held(holder, a.dir.path);
        held.type(holders_name + "\n");
        ASSERT_TRUE(held.waits_at(BACKUP_PROMPT)) << held.err();

        for (const auto& arguments : {std::vector<std::string>{others_name, "--settings", a.settings().string(),
                                                                "--seed", "x", "--no-log"},
                                      std::vector<std::string>{others_name, "--restore"}}) {
            DialogueRun refused(other, a.dir.path);
            refused.type("\n");
            EXPECT_EQ(refused.finish(), 1) << native_holds;
            const auto result = test::run_tool(a.dir.path, "", arguments);
            EXPECT_EQ(result.exit_code, 1) << native_holds << " " << arguments[1];
            EXPECT_EQ(result.err, busy_message(others_name, a.path)) << native_holds << " " << arguments[1];
            EXPECT_EQ(refused.err(), busy_message("GAME.PAC", a.path)) << native_holds;
            EXPECT_EQ(test::file_difference(a.path, original.path), "") << native_holds;
        }

        held.type(saved.rest);
        EXPECT_EQ(held.finish(), 1);
        EXPECT_EQ(held.err(), "error: end of input\n");
        EXPECT_TRUE(test::read_file(a.path) == saved.archive) << native_holds;
        EXPECT_EQ(test::read_file(a.dir / "VelmoraWii_held.txt"), saved.log) << native_holds;
        const auto again = test::run_tool(a.dir.path, "", a.run("again"));
        EXPECT_EQ(again.exit_code, 0) << again.err;
        EXPECT_TRUE(test::read_file(a.path) == reroll) << native_holds;
        EXPECT_EQ(all_entries(a.dir.path), (Names{"GAME.PAC", "GAME.PAC.velmora", "LINK.PAC", "VelmoraWii_held.txt"}));
    }
}

// Native and Node.js runs started together on one archive: each saves whole
// or is refused and touches nothing; the archive is the work of one of them.
TEST(LockTest, NativeAndNodeRunsStartedTogetherNeverMixTheirWork) {
    if (!test::tool_is_node_build()) GTEST_SKIP() << "needs the Node.js build beside the native one";
    constexpr int RUNS = 6;  // native and Node.js by turns
    Archive a;
    test::TempDir io;
    std::string command = "cd \"" + a.dir.path.string() + "\" && {";
    for (int i = 0; i < RUNS; ++i) {
        const std::string out = (io / ("out" + std::to_string(i))).string();
        const std::string tool = i % 2 == 0 ? std::string(VELMORA_BINARY) : test::tool_path();
        command += " \"" + tool + "\" GAME.PAC --settings \"" + a.settings().string() + "\" --seed s" +
                   std::to_string(i) + " --no-log > /dev/null 2> \"" + out + ".err\"; echo $? > \"" + out +
                   ".status\" &";
    }
    command += " wait; }";
    std::vector<std::string> archives;
    for (int i = 0; i < RUNS; ++i) archives.push_back(direct_run("s" + std::to_string(i)));
    ASSERT_EQ(std::system(command.c_str()), 0);
    int saved = 0;
    for (int i = 0; i < RUNS; ++i) {
        const std::string out = (io / ("out" + std::to_string(i))).string();
        if (test::read_file(out + ".status") == "0\n") {
            ++saved;
        } else {
            EXPECT_EQ(test::read_file(out + ".err"), busy_message("GAME.PAC", a.path)) << i;
        }
    }
    EXPECT_GE(saved, 1);
    EXPECT_NE(std::find(archives.begin(), archives.end(), test::read_file(a.path)), archives.end())
        << "the archive holds a mix of runs";
    const auto again = test::run_tool(a.dir.path, "", a.run("s0"));
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_TRUE(test::read_file(a.path) == archives[0]);
    EXPECT_EQ(all_entries(a.dir.path), (Names{"GAME.PAC", "GAME.PAC.velmora"}));
}

// Runs that meet one stale lock at once: the take-over lets exactly one of
// them in, which holds the archive at its next question; every other is
// refused.
TEST(LockTest, OfRunsTakingOverOneStaleLockAtOnceOneWins) {
    constexpr int RUNS = 4;
    Archive a;
    test::write_file(a.lock(), line_of(DEAD_PID, 0));
    std::vector<std::unique_ptr<DialogueRun>> runs;
    for (int i = 0; i < RUNS; ++i) runs.push_back(std::make_unique<DialogueRun>(test::tool_path(), a.dir.path));
    for (const auto& run : runs) run->type("\n");
    int holding = 0;
    for (const auto& run : runs) {
        if (run->waits_at(BACKUP_PROMPT)) {
            ++holding;
            continue;
        }
        EXPECT_EQ(run->finish(), 1);
        EXPECT_EQ(run->err(), busy_message("GAME.PAC", a.path));
    }
    EXPECT_EQ(holding, 1);
    for (const auto& run : runs) run->finish();
    EXPECT_EQ(all_entries(a.dir.path), (Names{"GAME.PAC"}));
}

#endif  // _WIN32

}  // namespace
