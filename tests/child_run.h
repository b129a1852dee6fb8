// The fault tests' child driver: one run of the tool as a child process, its
// answers typed one at a time through a pipe, its output read as it comes or
// held by a full pipe, started as an unprivileged user or with a cap on the
// size of the files it may write.
#pragma once

#ifndef _WIN32

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "test_support.h"

namespace child_run {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto PATIENCE = 60s;  // no step of a run comes near this, even under the sanitizers

// The tool's temporary files in `folder`; not its lock files, which a run
// makes at its start, and which one ended by a signal leaves for the next.
std::vector<std::string> temporaries_in(const fs::path& folder);

// Whether the user `uid`:`gid` may access `path` as `how` (R_OK, W_OK, X_OK),
// every folder on the way included; asked of the kernel by a child that has
// become that user.
bool user_may(const fs::path& path, int how, uid_t uid, gid_t gid);

// The user an unprivileged run is made as, so that permissions count for the
// tool: user nobody when the tests run as root, else the user running them.
// nobody runs a copy of the tool in a temporary folder of its own, since the
// build tree may lie in a folder that only its owner can enter, such as
// root's home.
struct Unprivileged {
    bool as_nobody = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string tool = test::tool_path();
    std::string unavailable;  // why no run can be made unprivileged, or empty
    std::unique_ptr<test::TempDir> home;  // holds nobody's copy of the tool
};

const Unprivileged& unprivileged();

// How the child is started.
struct Limits {
    bool unprivileged = false;  // as unprivileged() tells, so permissions count
    rlim_t file_size = RLIM_INFINITY;
};

struct Ended {
    int exit_code = -1;  // -1 when a signal ended the tool
    int signal = 0;
    std::string out;
    std::string err;
};

// One run of velmora-randomizer in `folder`. Its standard input and output
// are pipes, so the test can type answers one at a time, see each prompt, and
// hold the tool at its next line of output by filling the pipe; its standard
// error goes to a file beside the folder, so the folder holds only what the
// tool leaves there.
class Tool {
public:
    explicit Tool(const fs::path& folder, Limits limits = {}) {
        ::signal(SIGPIPE, SIG_IGN);  // an answer to a tool that has ended is only lost
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        const int err = ::open((io_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const Unprivileged* const as = limits.unprivileged ? &unprivileged() : nullptr;
        if (as != nullptr && !as->unavailable.empty()) throw std::logic_error(as->unavailable);
        const bool drop_root = as != nullptr && as->as_nobody;
        const char* const binary = as != nullptr ? as->tool.c_str() : test::tool_path().c_str();
        const std::string where = folder.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls from here to the exec.
            if (::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
            if (::chdir(where.c_str()) != 0) ::_exit(127);
            ::signal(SIGPIPE, SIG_DFL);
            if (limits.file_size != RLIM_INFINITY) {
                // A write past the cap then fails with EFBIG instead of killing the tool.
                const rlimit cap{limits.file_size, limits.file_size};
                if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) ::_exit(127);
                ::signal(SIGXFSZ, SIG_IGN);
            }
            if (drop_root && (::setgroups(0, nullptr) != 0 || ::setgid(as->gid) != 0 ||
                              ::setuid(as->uid) != 0))
                ::_exit(127);
            ::execl(binary, binary, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(err);
        input_ = in[1];
        output_ = out[0];
        output_writer_ = out[1];  // kept to fill the pipe; the tool's end of input is not awaited
        // Not the writer: the tool shares it, and must block on a full pipe.
        ::fcntl(output_, F_SETFL, O_NONBLOCK);
        if (pid_ < 0) throw std::runtime_error("fork failed");
    }

    ~Tool() {
        for (const int fd : {input_, output_, output_writer_})
            if (fd >= 0) ::close(fd);
        if (!status_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    void type(std::string_view bytes) {
        while (!bytes.empty() && input_ >= 0) {
            const ssize_t n = ::write(input_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // the tool has stopped reading
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Waits until the tool has printed `text`; false if it ended first.
    bool wait_for_output(std::string_view text) {
        return wait_until([&] { return out_.find(text) != std::string::npos; });
    }

    // Waits until the tool has made a temporary file in `folder`.
    bool wait_for_temporary(const fs::path& folder) {
        return wait_until([&] { return !temporaries_in(folder).empty(); });
    }

    // Leaves room in the output pipe for `room` more bytes only, so the tool
    // blocks on the first line that does not fit, until finish() reads on.
    // A pipe of one page takes a short line whole or not at all. Call it
    // while the tool waits for an answer.
    void stall_output_after(std::size_t room) {
        drain();
        holding_ = true;
        const int capacity = ::fcntl(output_writer_, F_SETPIPE_SZ, 1);
        ASSERT_GT(capacity, static_cast<int>(room));
        const std::string filler(static_cast<std::size_t>(capacity) - room, '\0');
        ASSERT_EQ(::write(output_writer_, filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
        filler_ += filler.size();
    }

    void send(int signal) const { ::kill(pid_, signal); }

    // Ends the input and waits for the tool to end.
    Ended finish() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
        holding_ = false;
        if (!wait_until([this] { return status_.has_value(); })) {
            ADD_FAILURE() << "the tool did not end";
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            status_ = status;
        }
        drain();
        Ended ended;
        if (WIFEXITED(*status_)) ended.exit_code = WEXITSTATUS(*status_);
        if (WIFSIGNALED(*status_)) ended.signal = WTERMSIG(*status_);
        ended.out = out_;
        ended.err = test::read_file(io_ / "err");
        return ended;
    }

private:
    // Reads what the tool has printed so far, without the filler.
    void drain() {
        if (holding_) return;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(output_, buffer, sizeof buffer)) > 0) {
            const auto skipped = std::min(filler_, static_cast<std::size_t>(n));
            filler_ -= skipped;
            out_.append(buffer + skipped, static_cast<std::size_t>(n) - skipped);
        }
    }

    // Polls `done` until it holds (true), the tool ends or time runs out (false).
    bool wait_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (std::chrono::steady_clock::now() < deadline) {
            drain();
            if (done()) return true;
            if (status_) return false;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
                drain();
                return done();
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    test::TempDir io_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int output_writer_ = -1;
    std::string out_;
    std::size_t filler_ = 0;  // bytes of filler still in the pipe, ahead of the tool's output
    bool holding_ = false;    // the output is left unread to hold the tool
    std::optional<int> status_;
};

}  // namespace child_run

#endif  // _WIN32
