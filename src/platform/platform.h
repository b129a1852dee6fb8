// What standard C++ cannot do and the operating system must: files opened
// for writing at an offset, flushed to the disk, created only if new and
// renamed over another file durably; paths made from UTF-8 text; holding off
// an interruption while a save is under way. One POSIX part and one Windows
// part, chosen at compile time; the rest of the tool is blind to the platform.
//
// Paths are UTF-8 text everywhere else in the tool. On POSIX their bytes go to
// the system as they are; on Windows they become UTF-16 for the wide calls.
// Errors come back as std::error_code, with the POSIX wording where Windows has
// the same failure, so messages read alike on both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

std::filesystem::path native_path(std::string_view utf8_path);

// An open file; closed when it goes away.
struct File {
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool is_open() const;
#ifdef _WIN32
    void* handle = nullptr;
#else
    int fd = -1;
#endif
};

enum class Access { read, read_write };

File open_existing(const std::string& path, Access access, std::error_code& error);
// Fails if anything at all stands at `path`: temporaries never replace a file.
File create_new(const std::string& path, std::error_code& error);
File create_or_truncate(const std::string& path, std::error_code& error);

std::int64_t size_of(const File& file, std::error_code& error);
// Reads up to bytes.size() bytes at `offset`; fewer only at the end of the file.
std::size_t read_at(const File& file, std::int64_t offset, std::span<std::uint8_t> bytes,
                    std::error_code& error);
bool write_at(const File& file, std::int64_t offset, std::span<const std::uint8_t> bytes,
              std::error_code& error);
// Sets the file's length; bytes added read as zeros.
bool resize(const File& file, std::int64_t size, std::error_code& error);
// Returns once the file's data is on the disk, not only in the system's cache.
bool flush_to_disk(const File& file, std::error_code& error);
// Closing reports what a delayed write may still fail with.
bool close(File& file, std::error_code& error);

// Renames `from` over `to` in one step, durably: after it, either name holds
// a whole file. Both lie in the same folder.
bool replace_file(const std::string& from, const std::string& to, std::error_code& error);
// Makes the last renames and removals in the folder of `path` durable.
bool flush_folder_of(const std::string& path, std::error_code& error);
// A file that is not there counts as removed.
bool remove_file(const std::string& path, std::error_code& error);

// Ctrl-C, a termination request, or (on Windows) the console window being
// closed: between hold and release such a request waits, then ends the
// program as it would have. A save is never cut short by one.
// Releasing after a failure (`act_on_held` false) drops a held request: the
// program is ending with its error anyway.
void hold_interruptions();
void release_interruptions(bool act_on_held = true);
// Whether a request came while holding: a long copy can stop early.
bool interruption_requested();

// Holds interruptions for as long as it lives; a failure that ends its life
// early drops a held request, as the program ends with its error anyway.
struct HeldInterruptions {
    HeldInterruptions() { hold_interruptions(); }
    ~HeldInterruptions() { release_interruptions(false); }
    HeldInterruptions(const HeldInterruptions&) = delete;
    HeldInterruptions& operator=(const HeldInterruptions&) = delete;
};

// A reader that went away makes writes to stdout fail instead of killing the
// tool, so the failure is reported like any other.
void report_broken_pipes_as_errors();

// The program's arguments as UTF-8 text (on Windows taken from the wide
// command line, so a dropped file in any folder keeps its name).
std::vector<std::string> command_line_arguments(int argc, char** argv);

// The dialogue's streams: answers in, text and errors out, all UTF-8. A
// Windows console window is read and written in UTF-16 and its text
// converted; piped input is read as bytes everywhere, so no byte (0x1A
// included) ends it early.
struct ConsoleStreams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};
ConsoleStreams console_streams();

// Started with a double click, the tool has a console window of its own,
// which closes the moment it stops: then it waits for Enter after its last
// line. It owns the window when it is the only process on its console and
// reads its answers from it; in a terminal, or with piped input, it does not.
bool waits_for_enter_at_exit(std::size_t processes_on_console, bool input_is_console);
bool owns_console_window();
// Prints "Press Enter to close this window." and waits for Enter.
void wait_for_enter(std::ostream& out);

}  // namespace platform
