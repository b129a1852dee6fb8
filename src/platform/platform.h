// What standard C++ cannot do and the operating system must: files opened
// for writing at an offset, flushed to the disk, created only if new, locked,
// and renamed over another file durably; what stands at a path; holding off
// an interruption while a save is under way; the console. A POSIX part
// (posix.cpp) and a Windows part (windows.cpp), chosen at compile time, the
// path arithmetic they share (common.cpp) and their piecewise copy
// (piecewise_copy.cpp); and for the web page's build a browser part
// (browser.cpp, browser.h) over a folder the page hands in. The rest of the
// tool is blind to the platform.
//
// Paths are UTF-8 text everywhere in the tool, and only here do they meet the
// system: on POSIX their bytes go to it as they are; on Windows they become
// UTF-16 at the wide call itself, so a folder of any name keeps its name.
// Nothing in the tool goes through std::filesystem, whose narrow strings are
// the system's code page on Windows, not UTF-8.
//
// Errors come back as std::error_code, with the POSIX wording where Windows has
// the same failure, so messages read alike on both.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// --- Paths as text -----------------------------------------------------------

// The last part of a path: the file's name.
std::string_view file_name_of(std::string_view path);
// Everything before the file's name, its last separator included: "" for a
// bare name, "dir/" for "dir/GAME.PAC", "C:" for "C:GAME.PAC" on Windows.
std::string_view folder_part_of(std::string_view path);
bool is_absolute(std::string_view path);
// A path pasted from Windows Explorer's "Copy as path" comes in double
// quotes, which no Windows file name can hold: there they are taken off.
// Elsewhere a path stays exactly as typed.
std::string without_surrounding_quotes(std::string path);
// Whether two full paths name the same place: byte for byte on POSIX, without
// regard to letter case on Windows, as its file systems compare names.
bool same_name(std::string_view a, std::string_view b);

// --- What stands at a path -----------------------------------------------------

enum class Kind { missing, regular, folder, link, other };

struct FileInfo {
    Kind kind = Kind::missing;
    std::int64_t size = 0;
    // Which file it is: the same two numbers mean the same file, by any name.
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    std::int64_t modified = 0;  // in the system's own units
    std::uint64_t links = 0;    // the file's names (hard links)
};

// A link at `path` is followed, or, with `follow_links` false, described as
// Kind::link. Nothing there is Kind::missing, not an error.
FileInfo info_at(const std::string& path, bool follow_links, std::error_code& error);
// Whether both describe one existing file (its device and index).
bool same_file_info(const FileInfo& a, const FileInfo& b);

// The path with every link followed, absolute.
std::string resolved_path(const std::string& path, std::error_code& error);
// An absolute path for comparing names: the folder resolved, the file's own
// name kept, so a name that does not exist yet compares too.
std::string full_path(const std::string& path, std::error_code& error);
// Whether the system can make a file of this name in its folder: its last
// part no longer than the file system takes (and, on Windows, the whole path
// within the 260 characters that the calls take without long-path support).
bool name_fits(const std::string& path);
// Whether a file of ours may be renamed over the existing file at `path`:
// a shared folder with the sticky bit, or a read-only file on Windows,
// refuses it even when the folder takes new files.
bool may_replace(const std::string& path, std::error_code& error);

bool change_working_folder(const std::string& path, std::error_code& error);

// --- Files ---------------------------------------------------------------------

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
// For one of the tool's own small files: a link at the name is not followed
// and a named pipe does not hang the open; the caller checks with info_of
// that a regular file was opened.
File open_own_file(const std::string& path, Access access, std::error_code& error);
// Fails if anything at all stands at `path`, a link to nowhere included: the
// tool never writes through a name it did not make.
File create_new(const std::string& path, std::error_code& error);

FileInfo info_of(const File& file, std::error_code& error);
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
// The same for a write that left the file's length as it was: its data
// reaches the disk, its times may follow later (fdatasync), which is all a
// later read of the file needs.
bool flush_data_to_disk(const File& file, std::error_code& error);
// Closing reports what a delayed write may still fail with.
bool close(File& file, std::error_code& error);

// Copies the whole of `from` into `to`, which gets its length. Piece by
// piece on POSIX and Windows, where a piece of zeros is not written (the copy
// gets a hole there, as `cp` makes one) and a requested interruption stops
// the copy between two pieces; in the browser, one step that names the
// slice of the source, so the archive never passes through memory.
enum class CopyResult { copied, interrupted, read_failed, write_failed };
CopyResult copy_file_data(const File& from, const File& to, std::error_code& error);

// Where the next stretch of the file's data at or after `offset` begins, with
// `end` where it ends, so that a copy passes over a sparse file's holes
// without reading them: -1 when only a hole is left. A system that does not
// tell gives the rest of the file as one stretch.
std::int64_t next_data(const File& file, std::int64_t offset, std::int64_t size, std::int64_t& end,
                       std::error_code& error);

// Copies up to `count` bytes at `offset` of `from` to the same place in `to`
// inside the system (Linux's copy_file_range), which may share or clone the
// blocks and never passes them through the process: how many it copied (0
// at the file's end), or -1 when the system does not copy these files so or
// fails, and the caller reads and writes them itself (and meets the failure
// there, if it is one).
std::int64_t copy_in_system(const File& from, const File& to, std::int64_t offset, std::int64_t count);

// An exclusive lock on the file, held until it is closed, against every other
// process that asks for it (by any of the file's names): false, with no
// error, when another process holds it. It locks no byte that anyone reads
// or writes. (Node.js has no file locks: there it always succeeds, and the
// lock file, files/lock_file.h, is the lock. In the browser the page holds a
// Web Lock named after the archive for the whole run, and every lock the run
// asks for is answered from it.)
bool try_lock(const File& file, std::error_code& error);

// Renames `from` over `to` in one step, durably: after it, either name holds
// a whole file. Both lie in the same folder.
bool replace_file(const std::string& from, const std::string& to, std::error_code& error);
// Makes the last renames and removals in the folder of `path` durable.
bool flush_folder_of(const std::string& path, std::error_code& error);
// A file that is not there counts as removed.
bool remove_file(const std::string& path, std::error_code& error);
// The names of the entries of the folder that `folder_part` (as
// folder_part_of gives it) stands for.
std::vector<std::string> folder_entries(const std::string& folder_part, std::error_code& error);
// Makes the folder `path` in its existing parent. `made` is false when a
// folder was there already, which is no failure.
bool make_folder(const std::string& path, bool& made, std::error_code& error);
// Removes a folder, which must be empty.
bool remove_empty_folder(const std::string& path, std::error_code& error);

// --- What lock files need ----------------------------------------------------------

// Whether a lock is also a lock file beside the locked file: in every build
// but the web page's, whose Web Lock is the one lock of its run.
bool keeps_lock_files();

// A process of this machine: its id, and when it started (in the system's
// own units: clock ticks since the boot on Linux, a FILETIME on Windows; 0
// where the system does not tell), which tells it from a later process that
// got the same id.
struct ProcessIdentity {
    std::uint64_t id = 0;
    std::uint64_t start = 0;
};
ProcessIdentity this_process();
// Whether the process with this id lives; `start` gets its start time, or 0
// where unknown. A process that has ended but not been waited for counts as
// gone.
bool process_lives(std::uint64_t id, std::uint64_t& start);
std::string host_name();

// Gives the file at `from` the name `to` and takes away its old name, only if
// nothing has that name yet (file_exists otherwise): a hard link then the old
// name removed on POSIX, a rename that replaces nothing on Windows. Both
// lie in the same folder. A file system without hard links (FAT) fails with
// operation_not_permitted or operation_not_supported where the system has no
// other way.
bool move_to_free_name(const std::string& from, const std::string& to, std::error_code& error);

// The time now, in the units of FileInfo::modified.
std::int64_t time_now();

// 64 bits from the system's random source, for names and seeds that must not
// repeat: getentropy where there is one (std::random_device probes the
// processor on every construction, which costs more than a run's reads).
std::uint64_t random_bits();
#ifdef _WIN32
inline constexpr std::int64_t MODIFIED_UNITS_PER_SECOND = 10'000'000;  // a FILETIME's 100 ns
#else
inline constexpr std::int64_t MODIFIED_UNITS_PER_SECOND = 1'000'000'000;
#endif

// --- Interruptions ---------------------------------------------------------------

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

// --- The console and the command line -----------------------------------------------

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

// --- Shared by the parts ---------------------------------------------------------

// A NUL byte would end the name early at the system call, so the tool would
// work on another file than the one named: such a path is refused.
bool holds_nul(std::string_view path, std::error_code& error);

// Whether a failure is another program holding the file open without sharing
// it, still so after a few seconds of retries; its message reads "another
// program is using it". Only Windows has such holds: false elsewhere.
bool held_by_another_program(const std::error_code& error);

}  // namespace platform
