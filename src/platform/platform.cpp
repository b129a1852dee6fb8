/*
 * Carries out the platform layer's file, interruption and console calls twice, once on Win32 and
 * once on POSIX, with the ownership rules of an open file shared above both. File calls report
 * through an error code, cleared on success, and reads and writes name their offset, so no file
 * position is shared between them. Interruptions are held before work that must not be cut short,
 * can be asked about meanwhile, and are acted on or dropped at the release. The two halves keep
 * that state differently, because Windows reports a console event on another thread and POSIX
 * through a signal handler.
 */
#include "platform/platform.h"

#include <utility>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <streambuf>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#endif

namespace platform {

namespace {

// A NUL byte would end the name early at the system call, so the tool would
// work on another file than the one named.
bool holds_nul(std::string_view path, std::error_code& error) {
    if (path.find('\0') == std::string_view::npos) return false;
    error = std::make_error_code(std::errc::invalid_argument);
    return true;
}

}  // namespace

bool waits_for_enter_at_exit(std::size_t processes_on_console, bool input_is_console) {
    // A count of 1 means no shell shares the console, so its window would vanish with the program.
    // Started from a shell the count is at least 2 and nothing waits.
    return processes_on_console == 1 && input_is_console;
}

// The source is left closed, so its destructor does not close the handle that now belongs here.
File::File(File&& other) noexcept {
#ifdef _WIN32
    handle = std::exchange(other.handle, nullptr);
#else
    fd = std::exchange(other.fd, -1);
#endif
}

File& File::operator=(File&& other) noexcept {
    // Without this check a self-assignment would close the file it is meant to keep.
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

// A failure to close is lost here. Code that must know of it calls close first, after which this
// finds nothing open.
File::~File() {
    std::error_code ignored;
    close(*this, ignored);
}

#ifdef _WIN32

namespace {

// Windows' codes for the failures POSIX also has, in POSIX's words.
std::error_code last_error() {
    // Read before any other call can overwrite the thread's last error. Codes without a case below
    // keep their Windows number in the system category, so their message is still the system's
    // own.
    const DWORD code = GetLastError();
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return std::make_error_code(std::errc::permission_denied);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return std::make_error_code(std::errc::file_exists);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return std::make_error_code(std::errc::no_space_on_device);
        case ERROR_FILENAME_EXCED_RANGE: return std::make_error_code(std::errc::filename_too_long);
        case ERROR_INVALID_NAME: return std::make_error_code(std::errc::invalid_argument);
        default: return {static_cast<int>(code), std::system_category()};
    }
}

std::wstring wide(std::string_view utf8) {
    // The conversion call treats a length of zero as an error, so empty text never reaches it.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // Without MB_ERR_INVALID_CHARS a byte that is not UTF-8 becomes U+FFFD.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    // The length was given explicitly, so the count includes no terminating NUL and the string
    // gets exactly the converted characters.
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), length);
    return text;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, which is how redirected streams are told from a
    // console.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// A console window's input, a line at a time in UTF-16, handed on as UTF-8.
// Ctrl-Z at the start of a line is the end of input, as on any Windows console.
class ConsoleInput : public std::streambuf {
protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (ended_) return traits_type::eof();
        wchar_t wide_line[4096];
        DWORD got = 0;
        // A failed or empty read ends the input too. The flag makes the end last, so a later read
        // does not wait for another line.
        if (!ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), wide_line, 4096, &got, nullptr) || got == 0 ||
            wide_line[0] == 0x1A) {
            ended_ = true;
            return traits_type::eof();
        }
        // The get area points into this member, so the text has to stay unchanged until the next
        // underflow replaces it.
        line_ = narrow(std::wstring_view(wide_line, got));
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string line_;
    bool ended_ = false;
};

// A console window's output: UTF-8 turned into UTF-16, a character split
// across two writes kept until it is whole.
class ConsoleOutput : public std::streambuf {
public:
    explicit ConsoleOutput(DWORD stream) : stream_(stream) {}

protected:
    int_type overflow(int_type c) override {
        // An end-of-file argument carries no character. Answering with something other than eof
        // reports success.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        // No put area is ever set, so single characters arrive here one by one. They gather until
        // 4096 bytes are pending or the stream is flushed.
        pending_ += traits_type::to_char_type(c);
        if (pending_.size() >= 4096 && sync() != 0) return traits_type::eof();
        return c;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        if (pending_.size() >= 4096 && sync() != 0) return 0;
        return count;
    }

    int sync() override {
        // The bytes up to the last whole character; an incomplete one waits.
        std::size_t whole = pending_.size();
        // Steps back over at most three continuation bytes (10xxxxxx) to find the last character's
        // lead byte, whose value gives the length the character should have. If the text ends in
        // E2 82, the lead E2 promises 3 bytes and only 2 are there, so both stay pending.
        std::size_t start = whole;
        while (start > 0 && whole - start < 3 && (static_cast<unsigned char>(pending_[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start > 0) {
            const auto lead = static_cast<unsigned char>(pending_[start - 1]);
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (whole - (start - 1) < length) whole = start - 1;
        }
        std::wstring text;
        for (wchar_t c : wide(std::string_view(pending_).substr(0, whole))) {
            if (c == L'\n') text += L'\r';
            text += c;
        }
        // Removed before the write, so text that fails to reach the console is dropped and not
        // repeated by the next sync.
        pending_.erase(0, whole);
        const wchar_t* at = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            DWORD put = 0;
            // The console may take only part of the text, so the loop goes on from there. Zero
            // characters taken counts as a failure, since the loop would otherwise never end.
            if (!WriteConsoleW(GetStdHandle(stream_), at, static_cast<DWORD>(left), &put, nullptr) ||
                put == 0)
                return -1;
            at += put;
            left -= put;
        }
        return 0;
    }

private:
    DWORD stream_;
    std::string pending_;
};

File open_file(const std::string& path, DWORD access, DWORD disposition, std::error_code& error) {
    File file;
    if (holds_nul(path, error)) return file;
    const std::wstring name = native_path(path).wstring();
    // Sharing for deletion as well lets the file be renamed or removed while this handle is open.
    HANDLE handle = CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW signals failure with INVALID_HANDLE_VALUE, while a File counts null as closed.
    // The handle is therefore stored only after this check.
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return file;
    }
    file.handle = handle;
    error.clear();
    return file;
}

// Splits a 64-bit offset into the two halves Windows wants: 5 GiB, 0x140000000, becomes Offset
// 0x40000000 and OffsetHigh 1. The files are not opened for overlapped work, so a call given this
// still waits until it is done.
OVERLAPPED at_offset(std::int64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return where;
}

// Interruptions held during a save. A Ctrl-C waits for the release; a closing
// console window is given a few seconds by Windows, which the handler spends
// waiting for the save to finish.
CRITICAL_SECTION held_lock;
bool holding = false;
// The plus one is needed because CTRL_C_EVENT is itself 0, which here means that nothing came.
DWORD held_request = 0;  // the event that came while holding, plus one
HANDLE released = nullptr;

// Windows runs this on a thread of its own, so the lock keeps the flag and the request consistent
// with hold and release on the program's thread.
BOOL WINAPI on_console_event(DWORD event) {
    EnterCriticalSection(&held_lock);
    const bool held = holding;
    if (held) held_request = event + 1;
    LeaveCriticalSection(&held_lock);
    if (!held) return FALSE;  // ends the program as usual
    // TRUE marks the event as handled, so the program runs on and finds the request at its next
    // check or at the release.
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    // For a closing window, Windows ends the process once the handler returns. Blocking here keeps
    // it alive until release_interruptions sets the event.
    WaitForSingleObject(released, INFINITE);
    return FALSE;
}

}  // namespace

std::filesystem::path native_path(std::string_view utf8_path) {
    // A path built from narrow text would be read in the system's code page, so the UTF-8 is
    // widened first.
    return std::filesystem::path(wide(utf8_path));
}

bool File::is_open() const { return handle != nullptr; }

File open_existing(const std::string& path, Access access, std::error_code& error) {
    const DWORD rights = access == Access::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    return open_file(path, rights, OPEN_EXISTING, error);
}

File create_new(const std::string& path, std::error_code& error) {
    // CREATE_NEW fails if the name is taken, which last_error turns into file_exists. The test and
    // the creation are one step, so two programs cannot both succeed.
    return open_file(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, error);
}

File create_or_truncate(const std::string& path, std::error_code& error) {
    return open_file(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, error);
}

std::int64_t size_of(const File& file, std::error_code& error) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.handle, &size)) {
        error = last_error();
        return -1;
    }
    error.clear();
    return size.QuadPart;
}

// Goes on until the span is full, the file ends or a read fails. A short count with a clear error
// therefore means the end of the file.
std::size_t read_at(const File& file, std::int64_t offset, std::span<std::uint8_t> bytes,
                    std::error_code& error) {
    std::size_t done = 0;
    error.clear();
    while (done < bytes.size()) {
        OVERLAPPED where = at_offset(offset + static_cast<std::int64_t>(done));
        // ReadFile takes a 32-bit count, so a large span goes in rounds of at most 1 GiB: 2.5 GiB
        // takes at least three.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(file.handle, bytes.data() + done, wanted, &got, &where)) {
            // A read that starts at or past the end can fail with this code instead of returning
            // zero bytes. Both count as the end, not as an error.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            error = last_error();
            break;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

// True only when the whole span is written. After a failure the rounds already done stay in the
// file.
bool write_at(const File& file, std::int64_t offset, std::span<const std::uint8_t> bytes,
              std::error_code& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED where = at_offset(offset + static_cast<std::int64_t>(done));
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(file.handle, bytes.data() + done, wanted, &put, &where)) {
            error = last_error();
            return false;
        }
        done += put;
    }
    error.clear();
    return true;
}

bool resize(const File& file, std::int64_t size, std::error_code& error) {
    // Setting the end this way names the size directly and needs no move of the file pointer.
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (!SetFileInformationByHandle(file.handle, FileEndOfFileInfo, &end, sizeof end)) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool flush_to_disk(const File& file, std::error_code& error) {
    if (!FlushFileBuffers(file.handle)) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool close(File& file, std::error_code& error) {
    error.clear();
    // Closing a closed file succeeds, so the destructor and the move assignment may call this at
    // any time.
    if (file.handle == nullptr) return true;
    const bool closed = CloseHandle(file.handle) != 0;
    if (!closed) error = last_error();
    // Forgotten even when closing failed, so the same handle is never closed twice.
    file.handle = nullptr;
    return closed;
}

bool replace_file(const std::string& from, const std::string& to, std::error_code& error) {
    if (holds_nul(from, error) || holds_nul(to, error)) return false;
    const std::wstring source = native_path(from).wstring();
    const std::wstring target = native_path(to).wstring();
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails; it does not turn into a slow
    // copy that could stop halfway.
    if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

// MoveFileEx with MOVEFILE_WRITE_THROUGH returns once the rename is on the
// disk, and a removal needs no more than that; Windows has no folder to flush.
bool flush_folder_of(const std::string&, std::error_code& error) {
    error.clear();
    return true;
}

bool remove_file(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return false;
    const std::wstring name = native_path(path).wstring();
    if (!DeleteFileW(name.c_str())) {
        const DWORD code = GetLastError();
        // A file that is already gone counts as removed, so a removal can be repeated. A missing
        // folder on the way counts the same.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            error.clear();
            return true;
        }
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

void hold_interruptions() {
    // Runs once, on the first hold. The lock and the event must exist before the handler is
    // registered, since an event may arrive at once and the handler uses both.
    static const bool installed = [] {
        InitializeCriticalSection(&held_lock);
        released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        return SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
    }();
    (void)installed;
    EnterCriticalSection(&held_lock);
    holding = true;
    // A request left from an earlier hold must not count for this one, and the event must be unset
    // again so that the handler waits.
    held_request = 0;
    ResetEvent(released);
    LeaveCriticalSection(&held_lock);
}

void release_interruptions(bool act_on_held) {
    // Before the first hold the lock is not initialized and must not be entered. The null event
    // tells that.
    if (released == nullptr) return;
    EnterCriticalSection(&held_lock);
    holding = false;
    const DWORD request = held_request;
    LeaveCriticalSection(&held_lock);
    // A request that came during the hold is dropped when the caller does not want it acted on.
    if (request == 0 || !act_on_held) return;
    // Wakes a handler waiting on a closing window before the process ends.
    SetEvent(released);
    // As Windows ends a program on Ctrl-C.
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool interruption_requested() {
    if (released == nullptr) return false;
    EnterCriticalSection(&held_lock);
    const bool requested = holding && held_request != 0;
    LeaveCriticalSection(&held_lock);
    return requested;
}

void report_broken_pipes_as_errors() {}  // Windows raises no signal for a broken pipe

// Ignores main's arguments, which come in the system's code page and may have lost characters, and
// splits the UTF-16 command line anew. If that fails the result is empty, without even the
// program's name.
std::vector<std::string> command_line_arguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide_arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide_arguments == nullptr) return arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(narrow(wide_arguments[i]));
    // CommandLineToArgvW returns one block holding the array and its strings, which the caller
    // frees with LocalFree.
    LocalFree(wide_arguments);
    return arguments;
}

ConsoleStreams console_streams() {
    // Static because the returned references must outlive this call.
    static ConsoleInput console_input;
    static ConsoleOutput console_output(STD_OUTPUT_HANDLE), console_errors(STD_ERROR_HANDLE);
    static std::istream in(&console_input);
    static std::ostream out(&console_output), err(&console_errors);
    const bool input_is_console = is_console(GetStdHandle(STD_INPUT_HANDLE));
    // In text mode the runtime would turn CR LF into LF and take a 0x1A byte as the end, which
    // would damage binary data piped in.
    if (!input_is_console) _setmode(_fileno(stdin), _O_BINARY);
    // Chosen for each stream separately: with output sent to a file and errors left on the window,
    // the file gets the plain bytes and the window gets UTF-16.
    return {input_is_console ? in : std::cin, is_console(GetStdHandle(STD_OUTPUT_HANDLE)) ? out : std::cout,
            is_console(GetStdHandle(STD_ERROR_HANDLE)) ? err : std::cerr};
}

bool owns_console_window() {
    // Room for two is enough, because the call returns the full count even when the list does not
    // fit, and only a count of exactly 1 matters.
    DWORD processes[2] = {};
    const DWORD count = GetConsoleProcessList(processes, 2);
    return waits_for_enter_at_exit(count, is_console(GetStdHandle(STD_INPUT_HANDLE)));
}

void wait_for_enter(std::ostream& out) {
    out << "Press Enter to close this window.\n";
    // Flushed first, or the request could still sit in the buffer while the program waits for the
    // answer.
    out.flush();
    wchar_t line[256];
    DWORD got = 0;
    ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), line, 256, &got, nullptr);
}

#else  // POSIX

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

#ifdef __EMSCRIPTEN__

// Under Node.js (NODERAWFS) each descriptor stands for one of Node's own.
// Emscripten 3.1.6 passes on only the low 32 bits of the 64-bit offset of
// pread, pwrite and ftruncate, so an archive past 2 GiB would be read and
// written at the wrong place, and its fsync returns without flushing. These
// go to Node's fs directly, with offsets as doubles (exact to 2^53), and
// return a count, or minus the errno of Node's failure.
EM_JS(double, node_read_at, (int fd, void* bytes, std::size_t count, double offset), {
    try {
        // Pointers and counts reach JavaScript as signed 32-bit numbers; the shift by zero makes
        // an address above 2 GiB positive again.
        return require('fs').readSync(FS.getStream(fd).nfd, HEAPU8, bytes >>> 0, count >>> 0, offset);
    } catch (e) {
        // A Node error whose code has no errno in the table is reported as EIO, so a failure is
        // never taken for a count.
        return -(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
    }
});

EM_JS(double, node_write_at, (int fd, const void* bytes, std::size_t count, double offset), {
    try {
        return require('fs').writeSync(FS.getStream(fd).nfd, HEAPU8, bytes >>> 0, count >>> 0, offset);
    } catch (e) {
        return -(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
    }
});

EM_JS(double, node_resize, (int fd, double size), {
    try {
        require('fs').ftruncateSync(FS.getStream(fd).nfd, size);
        return 0;
    } catch (e) {
        return -(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
    }
});

EM_JS(double, node_flush, (int fd), {
    try {
        require('fs').fsyncSync(FS.getStream(fd).nfd);
        return 0;
    } catch (e) {
        return -(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
    }
});

// Turns the JavaScript result into the system call convention, so the code below handles both
// builds alike: -5 sets errno to 5 and gives -1, while zero or more passes through as the count.
ssize_t as_system_call(double result) {
    if (result >= 0) return static_cast<ssize_t>(result);
    errno = static_cast<int>(-result);
    return -1;
}

ssize_t read_some(int fd, void* bytes, std::size_t count, std::int64_t offset) {
    return as_system_call(node_read_at(fd, bytes, count, static_cast<double>(offset)));
}

ssize_t write_some(int fd, const void* bytes, std::size_t count, std::int64_t offset) {
    return as_system_call(node_write_at(fd, bytes, count, static_cast<double>(offset)));
}

int set_length(int fd, std::int64_t size) {
    return static_cast<int>(as_system_call(node_resize(fd, static_cast<double>(size))));
}

int sync_to_disk(int fd) { return static_cast<int>(as_system_call(node_flush(fd))); }

#else

ssize_t read_some(int fd, void* bytes, std::size_t count, std::int64_t offset) {
    return ::pread(fd, bytes, count, static_cast<off_t>(offset));
}

ssize_t write_some(int fd, const void* bytes, std::size_t count, std::int64_t offset) {
    return ::pwrite(fd, bytes, count, static_cast<off_t>(offset));
}

int set_length(int fd, std::int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)); }

int sync_to_disk(int fd) { return ::fsync(fd); }

#endif

File open_file(const std::string& path, int flags, std::error_code& error) {
    File file;
    if (holds_nul(path, error)) return file;
    int fd;
    // The mode matters only when the flags create the file, and the process's umask narrows it.
    // O_CLOEXEC keeps the descriptor out of programs started later. An open cut off by a signal is
    // tried again.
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
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name has no parent part and lies in the current folder: "a.bin" gives ".",
    // "data/a.bin" gives "data".
    return folder.empty() ? "." : folder;
}

// A signal handler may write only a few kinds of object, and this type is one. If several signals
// arrive, the last one is kept.
volatile std::sig_atomic_t held_signal = 0;

void hold_signal(int number) { held_signal = number; }

using Handler = void (*)(int);
constexpr int HELD_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
// Filled by a hold in the order of HELD_SIGNALS, and read back by the same index at the release.
Handler previous_handlers[std::size(HELD_SIGNALS)];
bool holding = false;

}  // namespace

std::filesystem::path native_path(std::string_view utf8_path) {
    return std::filesystem::path(std::string(utf8_path));
}

bool File::is_open() const { return fd >= 0; }

File open_existing(const std::string& path, Access access, std::error_code& error) {
    return open_file(path, access == Access::read ? O_RDONLY : O_RDWR, error);
}

File create_new(const std::string& path, std::error_code& error) {
    // O_EXCL makes the open fail with EEXIST when the name is taken, even by a symbolic link.
    return open_file(path, O_RDWR | O_CREAT | O_EXCL, error);
}

File create_or_truncate(const std::string& path, std::error_code& error) {
    return open_file(path, O_RDWR | O_CREAT | O_TRUNC, error);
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

// Keeps the same contract as the Windows version: a short count with no error means the file
// ended.
std::size_t read_at(const File& file, std::int64_t offset, std::span<std::uint8_t> bytes,
                    std::error_code& error) {
    std::size_t done = 0;
    error.clear();
    while (done < bytes.size()) {
        const ssize_t got = read_some(file.fd, bytes.data() + done, bytes.size() - done,
                                      offset + static_cast<std::int64_t>(done));
        // A signal that cut the read off before any byte came is no failure; the same range is
        // asked for again.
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
        const ssize_t put = write_some(file.fd, bytes.data() + done, bytes.size() - done,
                                       offset + static_cast<std::int64_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            error = last_error();
            return false;
        }
        // A write may take fewer bytes than offered, so the next round starts after those it took.
        done += static_cast<std::size_t>(put);
    }
    error.clear();
    return true;
}

bool resize(const File& file, std::int64_t size, std::error_code& error) {
    int result;
    do result = set_length(file.fd, size);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool flush_to_disk(const File& file, std::error_code& error) {
    if (sync_to_disk(file.fd) != 0) {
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
    // Cleared even after a failure: the system may give the number to another file, which a second
    // close would then hit.
    file.fd = -1;
    return closed;
}

bool replace_file(const std::string& from, const std::string& to, std::error_code& error) {
    if (holds_nul(from, error) || holds_nul(to, error)) return false;
    // Puts the new file in place of the old in one step, and fails between file systems. It
    // changes the folder's entry, so it is sure to last only after flush_folder_of.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool flush_folder_of(const std::string& path, std::error_code& error) {
    // Opened only to be flushed: the entry that a rename or removal changed belongs to the folder,
    // and flushing the file itself need not cover it.
    File folder = open_file(folder_of(path), O_RDONLY | O_DIRECTORY, error);
    if (!folder.is_open()) return false;
    // Some file systems cannot flush a folder and say so; the rename is then
    // as durable as they make it.
    if (sync_to_disk(folder.fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        error = last_error();
        return false;
    }
    return close(folder, error);
}

bool remove_file(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return false;
    // A name that does not exist is the wanted outcome already, so ENOENT is no error.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

// Under Node.js a signal never reaches the program: Node ends at Ctrl-C or a
// termination request as it would without it, and the save journal puts the
// archive back at the next start. Holding then changes nothing.
void hold_interruptions() {
    // A second hold would save hold_signal itself as the earlier handler, and the release would
    // then leave the signals swallowed for good.
    if (holding) return;
    holding = true;
    // Cleared before the handlers go in, so a signal that arrives right after the first one is
    // installed is not lost.
    held_signal = 0;
    for (std::size_t i = 0; i < std::size(HELD_SIGNALS); ++i)
        previous_handlers[i] = std::signal(HELD_SIGNALS[i], hold_signal);
}

void release_interruptions(bool act_on_held) {
    if (!holding) return;
    holding = false;
    // The earlier handlers go back first, so that a held signal raised afterwards meets them and
    // not hold_signal. A handler that could not be installed has nothing to put back.
    for (std::size_t i = 0; i < std::size(HELD_SIGNALS); ++i)
        if (previous_handlers[i] != SIG_ERR) std::signal(HELD_SIGNALS[i], previous_handlers[i]);
    // Raised again with its earlier handling, it ends the program as it would have.
    if (held_signal != 0 && act_on_held) std::raise(held_signal);
}

bool interruption_requested() { return holding && held_signal != 0; }

// With the signal ignored, a write to a closed pipe fails with EPIPE, which the stream shows as an
// error, instead of ending the program.
void report_broken_pipes_as_errors() { std::signal(SIGPIPE, SIG_IGN); }

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

ConsoleStreams console_streams() { return {std::cin, std::cout, std::cerr}; }

bool owns_console_window() { return false; }  // a terminal window is the shell's

void wait_for_enter(std::ostream&) {}

#endif

}  // namespace platform
