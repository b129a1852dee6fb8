// The game image: the part of GAME.PAC the tool ever looks at.
//
// The randomizers only read and write inside the 18 table windows, so the
// image holds just those bytes and the file's length. A run then costs the
// same on a 200 MB archive as on a 4 GB one, and saving writes back only the
// byte ranges that changed, into the existing file, instead of rewriting
// hundreds of megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "platform/platform.h"

struct HeldWindow {
    std::int64_t offset = 0;
    bool present = false;  // false when the window reaches past the end of the file
    Bytes loaded;          // the file's bytes at load: what the save expects to find there
    Bytes original;        // the original tables the run starts from
    Bytes as_written;      // the original tables with every write of the run
};

struct GameImage {
    std::string path;
    std::int64_t file_size = 0;
    platform::FileInfo loaded_as;  // which file it was at load, its date and length
    std::vector<HeldWindow> windows;  // one per table, in directory order
    // The window the last write went to: a randomizer writes one table's
    // fields one after another, so the next write is looked for there first.
    std::size_t last_written_window = 0;
    // Each write's [begin, end), kept only where asked for: the fuzzer checks
    // that every write lands inside one field of a record.
    bool keeps_write_ranges = false;
    std::vector<std::pair<std::int64_t, std::int64_t>> write_ranges;
    // A record the save keeps under a numbered name of its own before it
    // writes the archive: the record that gives way to tables taken as the
    // original ones, or the tables a restore overwrites (table_record.h).
    std::optional<Bytes> record_to_keep;
};

// Ends the program unless `path` names a regular file that can be opened
// (a link is followed). `action` is "read" or "write", for the message.
void require_regular_file(const std::string& path, const char* action);

// Reads the table windows of the archive; the run starts from them as they
// are, until the table record says otherwise (table_record.h).
GameImage load_game_image(const std::string& archive_path);

// A copy of `count` bytes at `offset`, which must lie in one table window; a
// count of 0 or less gives the one byte at `offset`.
Bytes read_bytes(const GameImage& image, std::int64_t offset, std::int64_t count);

// Puts `bytes` into the image at `offset`, inside one table window.
void write_bytes(GameImage& image, std::int64_t offset, const Bytes& bytes);
// The same for `count` bytes held anywhere (a field's bytes, in place).
void write_bytes(GameImage& image, std::int64_t offset, const std::uint8_t* bytes, std::size_t count);
