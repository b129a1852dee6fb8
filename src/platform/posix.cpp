// The POSIX part of the platform layer: Linux, the BSDs, macOS.
#ifndef _WIN32

#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <memory>

namespace platform {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

File open_file(const std::string& path, int flags, std::error_code& error) {
    File file;
    if (holds_nul(path, error)) return file;
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = last_error();
        return file;
    }
    file.fd = fd;
    error.clear();
    return file;
}

std::string folder_of(const std::string& path) {
    const std::string folder(folder_part_of(path));
    return folder.empty() ? "." : folder;
}

FileInfo info_from(const struct stat& status) {
    FileInfo info;
    if (S_ISREG(status.st_mode)) info.kind = Kind::regular;
    else if (S_ISDIR(status.st_mode)) info.kind = Kind::folder;
    else if (S_ISLNK(status.st_mode)) info.kind = Kind::link;
    else info.kind = Kind::other;
    info.size = static_cast<std::int64_t>(status.st_size);
    info.device = static_cast<std::uint64_t>(status.st_dev);
    info.index = static_cast<std::uint64_t>(status.st_ino);
    info.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    info.links = static_cast<std::uint64_t>(status.st_nlink);
    return info;
}

volatile std::sig_atomic_t held_signal = 0;

void hold_signal(int number) { held_signal = number; }

using Handler = void (*)(int);
constexpr int HELD_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
Handler previous_handlers[std::size(HELD_SIGNALS)];
bool holding = false;

}  // namespace

FileInfo info_at(const std::string& path, bool follow_links, std::error_code& error) {
    if (holds_nul(path, error)) return {};
    struct stat status {};
    const int result = follow_links ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
    if (result != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            error.clear();
            return {};
        }
        error = last_error();
        return {};
    }
    error.clear();
    return info_from(status);
}

std::string resolved_path(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return {};
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
        error = last_error();
        return {};
    }
    error.clear();
    return resolved.get();
}

std::string full_path(const std::string& path, std::error_code& error) {
    const std::string folder = resolved_path(folder_of(path), error);
    if (error) return {};
    return (folder == "/" ? "" : folder) + "/" + std::string(file_name_of(path));
}

bool same_name(std::string_view a, std::string_view b) { return a == b; }

bool name_fits(const std::string& path) {
    const std::string folder = folder_of(path);
    errno = 0;
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t limit = longest > 0 ? static_cast<std::size_t>(longest) : 255;
    return file_name_of(path).size() <= limit;
}

bool may_replace(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return false;
    struct stat target {}, folder {};
    if (::lstat(path.c_str(), &target) != 0) {
        error.clear();
        return true;  // nothing to replace; whether the name can be made is another question
    }
    if (::stat(folder_of(path).c_str(), &folder) != 0) {
        error = last_error();
        return false;
    }
    // In a folder with the sticky bit (/tmp, shared folders) only the file's
    // owner, the folder's owner or root may rename over a file.
    const uid_t me = ::geteuid();
    error.clear();
    return !(folder.st_mode & S_ISVTX) || me == 0 || target.st_uid == me || folder.st_uid == me;
}

bool change_working_folder(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return false;
    if (::chdir(path.c_str()) != 0) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool File::is_open() const { return fd >= 0; }

File open_existing(const std::string& path, Access access, std::error_code& error) {
    return open_file(path, access == Access::read ? O_RDONLY : O_RDWR, error);
}

File open_own_file(const std::string& path, std::error_code& error) {
    return open_file(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, error);
}

File create_new(const std::string& path, std::error_code& error) {
    return open_file(path, O_RDWR | O_CREAT | O_EXCL, error);
}

FileInfo info_of(const File& file, std::error_code& error) {
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
        error = last_error();
        return {};
    }
    error.clear();
    return info_from(status);
}

std::int64_t size_of(const File& file, std::error_code& error) {
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
        error = last_error();
        return -1;
    }
    error.clear();
    return static_cast<std::int64_t>(status.st_size);
}

std::size_t read_at(const File& file, std::int64_t offset, std::span<std::uint8_t> bytes,
                    std::error_code& error) {
    std::size_t done = 0;
    error.clear();
    while (done < bytes.size()) {
        const ssize_t got = ::pread(file.fd, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = last_error();
            break;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool write_at(const File& file, std::int64_t offset, std::span<const std::uint8_t> bytes,
              std::error_code& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(file.fd, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            error = last_error();
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    error.clear();
    return true;
}

bool resize(const File& file, std::int64_t size, std::error_code& error) {
    int result;
    do result = ::ftruncate(file.fd, static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool flush_to_disk(const File& file, std::error_code& error) {
    if (::fsync(file.fd) != 0) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool close(File& file, std::error_code& error) {
    error.clear();
    if (file.fd < 0) return true;
    // Once close returns, even with EINTR, the descriptor is gone.
    const bool closed = ::close(file.fd) == 0 || errno == EINTR;
    if (!closed) error = last_error();
    file.fd = -1;
    return closed;
}

bool try_lock(const File& file, std::error_code& error) {
    int result;
    do result = ::flock(file.fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        error.clear();
        return true;
    }
    if (errno == EWOULDBLOCK) {
        error.clear();
        return false;
    }
    error = last_error();
    return false;
}

bool replace_file(const std::string& from, const std::string& to, std::error_code& error) {
    if (holds_nul(from, error) || holds_nul(to, error)) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool flush_folder_of(const std::string& path, std::error_code& error) {
    File folder = open_file(folder_of(path), O_RDONLY | O_DIRECTORY, error);
    if (!folder.is_open()) return false;
    // Some file systems cannot flush a folder and say so; the rename is then
    // as durable as they make it.
    if (::fsync(folder.fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        error = last_error();
        return false;
    }
    return close(folder, error);
}

bool remove_file(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return false;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

std::vector<std::string> folder_entries(const std::string& folder_part, std::error_code& error) {
    std::vector<std::string> names;
    const std::string folder = folder_part.empty() ? "." : folder_part;
    if (holds_nul(folder, error)) return names;
    DIR* const listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        error = last_error();
        return names;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    error = errno != 0 ? last_error() : std::error_code{};
    ::closedir(listing);
    return names;
}

void hold_interruptions() {
    if (holding) return;
    holding = true;
    held_signal = 0;
    for (std::size_t i = 0; i < std::size(HELD_SIGNALS); ++i)
        previous_handlers[i] = std::signal(HELD_SIGNALS[i], hold_signal);
}

void release_interruptions(bool act_on_held) {
    if (!holding) return;
    holding = false;
    for (std::size_t i = 0; i < std::size(HELD_SIGNALS); ++i)
        if (previous_handlers[i] != SIG_ERR) std::signal(HELD_SIGNALS[i], previous_handlers[i]);
    // Raised again with its earlier handling, it ends the program as it would have.
    if (held_signal != 0 && act_on_held) std::raise(held_signal);
}

bool interruption_requested() { return holding && held_signal != 0; }

void report_broken_pipes_as_errors() { std::signal(SIGPIPE, SIG_IGN); }

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

ConsoleStreams console_streams() { return {std::cin, std::cout, std::cerr}; }

bool owns_console_window() { return false; }  // a terminal window is the shell's

void wait_for_enter(std::ostream&) {}

}  // namespace platform

#endif  // _WIN32
