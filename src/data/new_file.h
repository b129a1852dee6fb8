// Whole files that appear at once: written under a temporary name beside
// their target, flushed to the disk, then renamed over it. A crash or a
// failure leaves the target as it was or complete, never in part.
//
// A temporary gets a short random name of its own (".velmora-XXXXXXXX.tmp"),
// is created only if no file has that name, and is removed on every failure,
// so the tool never touches a file it did not make.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "data/game_image.h"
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
    platform::File file;
    bool committed = false;
};

// All of these end the program with "cannot write <target>: <reason>" when
// they fail, after removing the temporary.
NewFile start_new_file(const std::string& target);
void write_new_file(NewFile& file, std::int64_t offset, std::span<const std::uint8_t> bytes);
// Flushes the temporary to the disk and closes it; it can then be committed.
void finish_new_file(NewFile& file);
// The temporary takes the target's name, durably.
void commit_new_file(NewFile& file);

// A finished temporary holding `bytes`, ready to commit.
NewFile prepare_new_file(const std::string& target, std::span<const std::uint8_t> bytes);

// The whole file, or nothing when there is no file at `path`; a file that is
// there but cannot be read ends the program.
std::optional<Bytes> read_whole_file(const std::string& path);

// The last part of a path: the file's name.
std::string_view file_name_of(std::string_view path);

// The name of a file that goes with the archive: the archive's name and
// `suffix`, in its folder. A name that would be too long for the file system
// keeps the start of the archive's name and a digest of all of it instead.
std::string companion_path(const std::string& archive_path, std::string_view suffix);

// Whether both paths name one existing file (the same name, a link to it, or
// a hard link).
bool same_file(const std::string& a, const std::string& b);

// Ends the program unless `path` names a regular file that can be opened.
// `action` is "read" or "write", for the message.
void require_regular_file(const std::string& path, const char* action);
