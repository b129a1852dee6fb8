// The Windows part of the platform layer. Every path is UTF-8 in the tool and
// becomes UTF-16 here, at the wide call that takes it.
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

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iostream>
#include <streambuf>

#include "platform/platform.h"

namespace platform {

// Made in common.cpp, beside held_by_another_program, which knows it.
std::error_code another_program_holds_it();

namespace {

// RtlGetLastNtStatus: the NT status behind the last error, looked up once at
// the start, so that looking it up never changes the last error it reads.
using LastNtStatus = LONG(WINAPI*)();
const LastNtStatus last_nt_status = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const FARPROC found = ntdll == nullptr ? nullptr : GetProcAddress(ntdll, "RtlGetLastNtStatus");
    return reinterpret_cast<LastNtStatus>(reinterpret_cast<void (*)()>(found));
}();
constexpr LONG STATUS_OF_DELETE_PENDING = static_cast<LONG>(0xC0000056);

// A file that another program keeps open while it is being removed ("delete
// pending") cannot be opened until that program closes it, and fails like a
// file the user may not open, with ERROR_ACCESS_DENIED: only the NT status
// tells them apart. (Wine keeps no such state: there the file opens as
// before until its last handle is closed, and then it is gone.)
bool last_failure_was_delete_pending() {
    return GetLastError() == ERROR_ACCESS_DENIED && last_nt_status != nullptr &&
           last_nt_status() == STATUS_OF_DELETE_PENDING;
}

// Another program holds the file: it opened it without sharing what we ask
// for, locked the range, or keeps it open while it is being removed.
bool last_failure_was_a_hold() {
    const DWORD code = GetLastError();
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || last_failure_was_delete_pending();
}

// Runs `attempt`, a call that sets the last error when it fails, again while
// another program holds the file, for up to three seconds, pausing 10 ms at
// first and longer each time: a virus scanner, an indexer or a cloud folder's
// client often opens a file for a moment just after it was written. The last
// error stays the last attempt's.
template <typename Attempt>
bool while_held(const Attempt& attempt) {
    const ULONGLONG deadline = GetTickCount64() + 3000;
    DWORD pause = 10;
    for (;;) {
        if (attempt()) return true;
        const DWORD code = GetLastError();
        if (!last_failure_was_a_hold() || GetTickCount64() >= deadline) {
            SetLastError(code);
            return false;
        }
        Sleep(pause);
        pause = std::min<DWORD>(pause * 2, 250);
    }
}

// Windows' codes for the failures POSIX also has, in POSIX's words, and a
// hold by another program in the platform's own.
std::error_code last_error() {
    if (last_failure_was_a_hold()) return another_program_holds_it();
    const DWORD code = GetLastError();
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_ACCESS_DENIED: return std::make_error_code(std::errc::permission_denied);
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
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // Without MB_ERR_INVALID_CHARS a byte that is not UTF-8 becomes U+FFFD.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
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
        if (!ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), wide_line, 4096, &got, nullptr) || got == 0 ||
            wide_line[0] == 0x1A) {
            ended_ = true;
            return traits_type::eof();
        }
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
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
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
        pending_.erase(0, whole);
        const wchar_t* at = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            DWORD put = 0;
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

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

File open_file(const std::string& path, DWORD access, DWORD disposition, DWORD flags, std::error_code& error) {
    File file;
    if (holds_nul(path, error)) return file;
    const std::wstring name = wide(path);
    HANDLE handle = INVALID_HANDLE_VALUE;
    const auto attempt = [&] {
        handle = CreateFileW(name.c_str(), access, SHARE_ALL, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags,
                             nullptr);
        return handle != INVALID_HANDLE_VALUE;
    };
    // Asking for no access, as a look at what stands at a path does, meets no
    // other program's sharing, and a file being removed is as good as gone.
    if (access == 0 ? !attempt() : !while_held(attempt)) {
        const bool gone = access == 0 && last_failure_was_delete_pending();
        error = gone ? std::make_error_code(std::errc::no_such_file_or_directory) : last_error();
        return file;
    }
    file.handle = handle;
    error.clear();
    return file;
}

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
DWORD held_request = 0;  // the event that came while holding, plus one
HANDLE released = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
    EnterCriticalSection(&held_lock);
    const bool held = holding;
    if (held) held_request = event + 1;
    LeaveCriticalSection(&held_lock);
    if (!held) return FALSE;  // ends the program as usual
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    WaitForSingleObject(released, INFINITE);
    return FALSE;
}

}  // namespace

bool File::is_open() const { return handle != nullptr; }

File open_existing(const std::string& path, Access access, std::error_code& error) {
    const DWORD rights = access == Access::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    return open_file(path, rights, OPEN_EXISTING, 0, error);
}

File open_own_file(const std::string& path, Access access, std::error_code& error) {
    return open_file(path, access == Access::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT, error);
}

File create_new(const std::string& path, std::error_code& error) {
    return open_file(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, 0, error);
}

FileInfo info_of(const File& file, std::error_code& error) {
    BY_HANDLE_FILE_INFORMATION about{};
    if (!GetFileInformationByHandle(file.handle, &about)) {
        error = last_error();
        return {};
    }
    FileInfo info;
    if (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) info.kind = Kind::folder;
    else if (about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) info.kind = Kind::link;
    else info.kind = GetFileType(file.handle) == FILE_TYPE_DISK ? Kind::regular : Kind::other;
    info.size = static_cast<std::int64_t>((std::uint64_t{about.nFileSizeHigh} << 32) | about.nFileSizeLow);
    info.device = about.dwVolumeSerialNumber;
    info.index = (std::uint64_t{about.nFileIndexHigh} << 32) | about.nFileIndexLow;
    info.modified = static_cast<std::int64_t>((std::uint64_t{about.ftLastWriteTime.dwHighDateTime} << 32) |
                                              about.ftLastWriteTime.dwLowDateTime);
    info.links = about.nNumberOfLinks;
    error.clear();
    return info;
}

FileInfo info_at(const std::string& path, bool follow_links, std::error_code& error) {
    if (holds_nul(path, error)) return {};
    // No access rights asked: the attributes of a file that another program
    // holds open, or of a folder, can still be read.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    File file = open_file(path, 0, OPEN_EXISTING, flags, error);
    if (!file.is_open()) {
        if (error == std::errc::no_such_file_or_directory) error.clear();
        return {};
    }
    return info_of(file, error);
}

std::string resolved_path(const std::string& path, std::error_code& error) {
    File file = open_file(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, error);
    if (!file.is_open()) return {};
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file.handle, name.data(), static_cast<DWORD>(name.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            error = last_error();
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length + 1);
    }
    // "\\?\C:\..." and "\\?\UNC\server\..." back to the forms people write.
    if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) name = L"\\\\" + name.substr(8);
    else if (name.rfind(L"\\\\?\\", 0) == 0) name = name.substr(4);
    error.clear();
    return narrow(name);
}

std::string full_path(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return {};
    const std::wstring name = wide(path);
    const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    if (length == 0 || GetFullPathNameW(name.c_str(), length, full.data(), nullptr) == 0) {
        error = last_error();
        return {};
    }
    full.resize(wcslen(full.c_str()));
    error.clear();
    return narrow(full);
}

bool same_name(std::string_view a, std::string_view b) {
    const std::wstring wide_a = wide(a), wide_b = wide(b);
    return CompareStringOrdinal(wide_a.c_str(), static_cast<int>(wide_a.size()), wide_b.c_str(),
                                static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
}

bool name_fits(const std::string& path) {
    std::error_code error;
    const std::string full = full_path(path, error);
    return !error && wide(file_name_of(path)).size() <= 255 && wide(full).size() < MAX_PATH;
}

bool may_replace(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return false;
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    error.clear();
    return attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY);
}

bool change_working_folder(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return false;
    if (!SetCurrentDirectoryW(wide(path).c_str())) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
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

std::size_t read_at(const File& file, std::int64_t offset, std::span<std::uint8_t> bytes,
                    std::error_code& error) {
    std::size_t done = 0;
    error.clear();
    while (done < bytes.size()) {
        OVERLAPPED where = at_offset(offset + static_cast<std::int64_t>(done));
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD got = 0;
        if (!while_held([&] { return ReadFile(file.handle, bytes.data() + done, wanted, &got, &where) != 0; })) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            error = last_error();
            break;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

bool write_at(const File& file, std::int64_t offset, std::span<const std::uint8_t> bytes,
              std::error_code& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED where = at_offset(offset + static_cast<std::int64_t>(done));
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD put = 0;
        if (!while_held([&] { return WriteFile(file.handle, bytes.data() + done, wanted, &put, &where) != 0; })) {
            error = last_error();
            return false;
        }
        done += put;
    }
    error.clear();
    return true;
}

// Windows tells a sparse file's ranges only through a control code that few
// archives there would gain from: the rest of the file is one stretch.
std::int64_t next_data(const File&, std::int64_t offset, std::int64_t size, std::int64_t& end,
                       std::error_code& error) {
    error.clear();
    end = size;
    return offset < size ? offset : -1;
}

// The copy goes through the process's reads and writes.
std::int64_t copy_in_system(const File&, const File&, std::int64_t, std::int64_t) { return -1; }

bool resize(const File& file, std::int64_t size, std::error_code& error) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    const auto set_end = [&] {
        return SetFileInformationByHandle(file.handle, FileEndOfFileInfo, &end, sizeof end) != 0;
    };
    if (!while_held(set_end)) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool flush_to_disk(const File& file, std::error_code& error) {
    if (!while_held([&] { return FlushFileBuffers(file.handle) != 0; })) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

// Windows flushes a file's data and its metadata in one call.
bool flush_data_to_disk(const File& file, std::error_code& error) { return flush_to_disk(file, error); }

bool close(File& file, std::error_code& error) {
    error.clear();
    if (file.handle == nullptr) return true;
    const bool closed = CloseHandle(file.handle) != 0;
    if (!closed) error = last_error();
    file.handle = nullptr;
    return closed;
}

// Windows refuses to replace a file that another program has open, even one
// that shares its removal, with ERROR_ACCESS_DENIED, as it refuses one that
// may not be replaced. Opening the file for removal, sharing nothing, tells
// them apart: only a file that someone has open meets a sharing violation.
// The probe is closed at once.
bool open_elsewhere(const std::wstring& name) {
    HANDLE probe = CreateFileW(name.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return false;
    }
    return last_failure_was_a_hold();
}

bool replace_file(const std::string& from, const std::string& to, std::error_code& error) {
    if (holds_nul(from, error) || holds_nul(to, error)) return false;
    const std::wstring source = wide(from);
    const std::wstring target = wide(to);
    const DWORD how = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    const auto attempt = [&] {
        // A target not open at the probe was either let go just after the
        // refusal or may truly not be replaced: a second try tells.
        for (int tries = 0; tries < 2; ++tries) {
            if (MoveFileExW(source.c_str(), target.c_str(), how)) return true;
            if (GetLastError() != ERROR_ACCESS_DENIED) return false;
            if (open_elsewhere(target)) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return false;
            }
        }
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    };
    if (!while_held(attempt)) {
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

bool try_lock(const File& file, std::error_code& error) {
    // A range far past any archive's end: Windows locks are mandatory, and a
    // lock on bytes that exist would stop the tool's own reads and writes.
    OVERLAPPED where = at_offset(std::int64_t{0x7FFFFFFF00000000});
    if (LockFileEx(file.handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
        error.clear();
        return true;
    }
    if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING) {
        error.clear();
        return false;
    }
    error = last_error();
    return false;
}

// --- What lock files need -------------------------------------------------------

bool keeps_lock_files() { return true; }

namespace {

std::uint64_t start_time_of(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

}  // namespace

ProcessIdentity this_process() { return {GetCurrentProcessId(), start_time_of(GetCurrentProcess())}; }

bool process_lives(std::uint64_t id, std::uint64_t& start) {
    start = 0;
    if (id == 0 || id > 0xFFFFFFFFu) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    // Refused is a process that lives and is another user's.
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    // A process that has ended stays while a handle to it is open.
    DWORD exit_code = 0;
    const bool lives = GetExitCodeProcess(process, &exit_code) && exit_code == STILL_ACTIVE;
    if (lives) start = start_time_of(process);
    CloseHandle(process);
    return lives;
}

std::string host_name() {
    wchar_t name[256] = {};
    DWORD length = 256;
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &length)) return {};
    return narrow(std::wstring_view(name, length));
}

bool move_to_free_name(const std::string& from, const std::string& to, std::error_code& error) {
    if (holds_nul(from, error) || holds_nul(to, error)) return false;
    const std::wstring source = wide(from), target = wide(to);
    // Without MOVEFILE_REPLACE_EXISTING: a file at `to` stays and the move fails.
    if (!while_held([&] { return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0; })) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

std::int64_t time_now() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
}

bool remove_file(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return false;
    const std::wstring name = wide(path);
    // A file already being removed, which another program keeps open, is as
    // good as removed: Windows lets no one open it again, and takes its name
    // away when that program closes it.
    if (!while_held([&] { return DeleteFileW(name.c_str()) != 0 || last_failure_was_delete_pending(); })) {
        const DWORD code = GetLastError();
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

bool make_folder(const std::string& path, bool& made, std::error_code& error) {
    made = false;
    if (holds_nul(path, error)) return false;
    const std::wstring name = wide(path);
    if (CreateDirectoryW(name.c_str(), nullptr)) {
        made = true;
    } else {
        const bool exists = GetLastError() == ERROR_ALREADY_EXISTS;
        const std::error_code failure = last_error();
        const DWORD attributes = GetFileAttributesW(name.c_str());
        if (!exists || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            error = exists ? std::make_error_code(std::errc::not_a_directory) : failure;
            return false;
        }
    }
    error.clear();
    return true;
}

bool remove_empty_folder(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return false;
    if (!RemoveDirectoryW(wide(path).c_str())) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

std::vector<std::string> folder_entries(const std::string& folder_part, std::error_code& error) {
    std::vector<std::string> names;
    if (holds_nul(folder_part, error)) return names;
    WIN32_FIND_DATAW found{};
    HANDLE listing = FindFirstFileW(wide(folder_part + "*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE) {
        error = last_error();
        return names;
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(narrow(name));
    } while (FindNextFileW(listing, &found));
    error = GetLastError() == ERROR_NO_MORE_FILES ? std::error_code{} : last_error();
    FindClose(listing);
    return names;
}

void hold_interruptions() {
    static const bool installed = [] {
        InitializeCriticalSection(&held_lock);
        released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        return SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
    }();
    (void)installed;
    EnterCriticalSection(&held_lock);
    holding = true;
    held_request = 0;
    ResetEvent(released);
    LeaveCriticalSection(&held_lock);
}

void release_interruptions(bool act_on_held) {
    if (released == nullptr) return;
    EnterCriticalSection(&held_lock);
    holding = false;
    const DWORD request = held_request;
    LeaveCriticalSection(&held_lock);
    if (request == 0 || !act_on_held) return;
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

std::vector<std::string> command_line_arguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide_arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide_arguments == nullptr) return arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(narrow(wide_arguments[i]));
    LocalFree(wide_arguments);
    return arguments;
}

ConsoleStreams console_streams() {
    static ConsoleInput console_input;
    static ConsoleOutput console_output(STD_OUTPUT_HANDLE), console_errors(STD_ERROR_HANDLE);
    static std::istream in(&console_input);
    static std::ostream out(&console_output), err(&console_errors);
    const bool input_is_console = is_console(GetStdHandle(STD_INPUT_HANDLE));
    if (!input_is_console) _setmode(_fileno(stdin), _O_BINARY);
    return {input_is_console ? in : std::cin, is_console(GetStdHandle(STD_OUTPUT_HANDLE)) ? out : std::cout,
            is_console(GetStdHandle(STD_ERROR_HANDLE)) ? err : std::cerr};
}

bool owns_console_window() {
    DWORD processes[2] = {};
    const DWORD count = GetConsoleProcessList(processes, 2);
    return waits_for_enter_at_exit(count, is_console(GetStdHandle(STD_INPUT_HANDLE)));
}

void wait_for_enter(std::ostream& out) {
    out << "Press Enter to close this window.\n";
    out.flush();
    wchar_t line[256];
    DWORD got = 0;
    ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), line, 256, &got, nullptr);
}

}  // namespace platform

#endif  // _WIN32
