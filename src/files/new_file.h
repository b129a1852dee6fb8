// Whole files that appear at once: written under a temporary name beside
// their target, flushed to the disk, then renamed over it. A crash or a
// failure leaves the target as it was or complete, never in part.
//
// A temporary gets a short random name of its own (".velmora-XXXXXXXX.tmp"),
// is created only if no file has that name, and is removed on every failure,
// so the tool never touches a file it did not make. While it lives, the run
// that made it holds its lock, the system's and its lock file
// (files/lock_file.h): a temporary nobody holds was left by a run that was
// killed, and the next run beside it removes it (remove_litter).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "files/lock_file.h"
#include "platform/platform.h"

struct NewFile {
    NewFile() = default;
    ~NewFile();  // removes the temporary unless it was committed
    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&&) = delete;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    std::string target;
    std::string temporary;
    platform::File file;  // open, and locked, until committed or removed
    LockFile lock;        // the temporary's lock file, held as long
    bool committed = false;
};

// All of these end the program with "cannot write <target>: <reason>" when
// they fail, after removing the temporary.
NewFile start_new_file(const std::string& target);
void write_new_file(NewFile& file, std::int64_t offset, std::span<const std::uint8_t> bytes);
// Flushes the temporary to the disk; it can then be committed.
void finish_new_file(NewFile& file);
// The temporary takes the target's name, durably. `after_failure` is added to
// the message of a failure.
void commit_new_file(NewFile& file, std::string_view after_failure = {});

// A finished temporary holding `bytes`, ready to commit.
NewFile prepare_new_file(const std::string& target, std::span<const std::uint8_t> bytes);

// Whether `name` is one of the tool's temporaries by its name.
bool is_temporary_name(std::string_view name);

// Removes the temporaries beside `path` that no run holds any more (neither
// the system's lock nor its lock file is held) and the stale lock files
// there: what killed runs left. Anything else named like them stays.
void remove_litter(const std::string& path);

// A user's file read whole (a settings file): a link is followed; a missing
// file or anything but a regular file ends the program.
Bytes read_whole_file(const std::string& path);

// One of the tool's own small files read whole (the record, the journal): a
// link at its name, a named pipe, a folder or a file larger than
// `largest_size` ends the program with `advice` added, as does a file that
// cannot be read. Nothing when there is no file.
std::optional<Bytes> read_own_file(const std::string& path, std::int64_t largest_size, std::string_view advice);

// Whether both paths name one existing file (the same name, a link to it, or
// a hard link).
bool paths_name_one_file(const std::string& a, const std::string& b);

// Whether both paths name one place: one existing file, or one name in one
// folder, whether a file has it yet or not.
bool paths_name_one_place(const std::string& a, const std::string& b);

// Ends the program, before anything is written, unless a file of the tool's
// can later take the name `path` by a rename: it is not a folder or a named
// pipe, its name fits the file system, and the folder lets it be replaced.
void require_writable_name(const std::string& path);
