// What the POSIX and Windows parts share: path arithmetic on UTF-8 text, the
// same everywhere but for what separates a path's parts ("/" on POSIX; "/",
// "\" and a drive's ":" on Windows), and what an open file is.
#include "platform/platform.h"

#include <random>
#include <string>
#include <utility>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace platform {

namespace {

#ifdef _WIN32
constexpr std::string_view SEPARATORS = "/\\:";
#else
constexpr std::string_view SEPARATORS = "/";
#endif

std::size_t name_start(std::string_view path) {
    const std::size_t separator = path.find_last_of(SEPARATORS);
    return separator == std::string_view::npos ? 0 : separator + 1;
}

}  // namespace

std::string_view file_name_of(std::string_view path) { return path.substr(name_start(path)); }

std::string_view folder_part_of(std::string_view path) { return path.substr(0, name_start(path)); }

bool is_absolute(std::string_view path) {
#ifdef _WIN32
    const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    const bool share = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
    return drive || share;
#else
    return !path.empty() && path.front() == '/';
#endif
}

std::string without_surrounding_quotes(std::string path) {
#ifdef _WIN32
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') return path.substr(1, path.size() - 2);
#endif
    return path;
}

bool holds_nul(std::string_view path, std::error_code& error) {
    if (path.find('\0') == std::string_view::npos) return false;
    error = std::make_error_code(std::errc::invalid_argument);
    return true;
}

bool same_file_info(const FileInfo& a, const FileInfo& b) {
    return a.kind != Kind::missing && b.kind != Kind::missing && a.device == b.device && a.index == b.index;
}

std::uint64_t random_bits() {
#ifndef _WIN32
    std::uint64_t bits = 0;
    if (getentropy(&bits, sizeof bits) == 0) return bits;
#endif
    std::random_device entropy;
    return (std::uint64_t{entropy()} << 32) | entropy();
}

bool waits_for_enter_at_exit(std::size_t processes_on_console, bool input_is_console) {
    return processes_on_console == 1 && input_is_console;
}

File::File(File&& other) noexcept {
#ifdef _WIN32
    handle = std::exchange(other.handle, nullptr);
#else
    fd = std::exchange(other.fd, -1);
#endif
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        std::error_code ignored;
        close(*this, ignored);
#ifdef _WIN32
        handle = std::exchange(other.handle, nullptr);
#else
        fd = std::exchange(other.fd, -1);
#endif
    }
    return *this;
}

File::~File() {
    std::error_code ignored;
    close(*this, ignored);
}

namespace {

// The platform's own failures, for which POSIX has no word: so far one, a
// file that another program holds open without sharing it (Windows).
constexpr int HELD_BY_ANOTHER_PROGRAM = 1;

class PlatformErrors : public std::error_category {
public:
    const char* name() const noexcept override { return "velmora-platform"; }
    std::string message(int code) const override {
        return code == HELD_BY_ANOTHER_PROGRAM ? "another program is using it" : "unknown platform error";
    }
};

const std::error_category& platform_errors() {
    static const PlatformErrors category;
    return category;
}

}  // namespace

// Declared where it is made (windows.cpp): the rest of the tool only asks.
std::error_code another_program_holds_it() { return {HELD_BY_ANOTHER_PROGRAM, platform_errors()}; }

bool held_by_another_program(const std::error_code& error) {
    return error == another_program_holds_it();
}

}  // namespace platform
