// The lock that every build of the tool takes and honours. The native builds
// also lock the open file with the system (platform::try_lock), which Node.js
// cannot do and cannot see; so every lock is a lock file as well, made and
// judged by this same code in every build.
//
// A lock file lies in the folder of the locked file, named ".velmora-lock-"
// and the first 16 hex digits of the SHA-256 of the file's real path: every
// name of the file finds the same lock, and an older Node.js build, which
// named its lock so, sees it too. It holds one line, "<pid> <host> <start>
// <token>": the owner's process id, host name, start time (0 where unknown)
// and a random token. It is written and flushed under a name of its own
// (the lock's name, "." and the token) and only then linked to the lock's
// name, which fails if the name is taken: a lock file is never seen half
// written, but for one that an older build or a power cut left empty.
//
// A lock is stale when its host is this one and its process is gone, or its
// pid now belongs to a process that started at another time. An empty or
// unreadable lock file is stale once it is older than ten seconds. Another
// host's lock is never stale. A stale lock is taken over under a guard, the
// lock's name and ".take-over", made only if new: its holder looks at the lock
// once more and removes it only if it is still the one judged stale, then
// lets the guard go; every taker then tries to make its own lock, and the one
// whose lock takes the name first wins. A guard older than ten seconds was
// left by a killed taker and is removed.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

struct LockFile {
    LockFile() = default;
    ~LockFile();  // releases the lock file
    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    std::string path;     // the lock file held; empty when none is (see take_lock_file)
    std::string content;  // the line this run wrote into it
};

enum class LockTaken { locked, held_by_another, failed };

// Takes the lock file of the existing file at `locked_path`; `lock_path` gets
// the lock file's path, for messages. In a folder that takes no new files the
// run cannot write there either: it is then locked with no lock file, unless
// a living run's lock file is there. In the web page, whose Web Lock is the
// lock, it is locked with no lock file. `error` says why it failed.
LockTaken take_lock_file(const std::string& locked_path, LockFile& lock, std::string& lock_path,
                         std::error_code& error);

// Removes the lock file if it still holds this run's line.
void release_lock_file(LockFile& lock);

// The lock file's path for the existing file at `locked_path`.
std::string lock_file_path(const std::string& locked_path, std::error_code& error);

// Whether `name` is a lock file's name, or that of one being made or taken
// over (the lock's name, "." and 16 hex digits).
bool is_lock_file_name(std::string_view name);

// Removes the lock file at `path` (or one being made or taken over) if it is
// stale, by a take-over as above. A living run's lock file stays.
void remove_stale_lock_file(const std::string& path);
