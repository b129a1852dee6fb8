// The game image: the part of GAME.PAC the tool ever looks at.
//
// The randomizers only read and write inside the 18 table windows, so the
// image holds just those bytes and the file's length. A run then costs the
// same on a 200 MB archive as on a 4 GB one, and saving writes back only the
// byte ranges that changed, into the existing file, instead of rewriting
// hundreds of megabytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct HeldWindow {
    std::int64_t offset = 0;
    bool present = false;  // false when the window reaches past the end of the file
    Bytes loaded;          // the file's bytes at load, to detect a file changed under us
    Bytes bytes;           // the current bytes, with every write of the run
    // The stretch [changed_begin, changed_end) of the file that holds every
    // write into this window; empty while nothing was written.
    std::int64_t changed_begin = 0;
    std::int64_t changed_end = 0;
};

struct GameImage {
    std::string path;
    std::int64_t file_size = 0;
    std::filesystem::file_time_type modified{};  // the file's date at load
    std::vector<HeldWindow> windows;  // one per table, in directory order
    std::vector<std::pair<std::int64_t, std::int64_t>> written;  // [begin, end) of each write
};

GameImage load_game_image(const std::string& archive_path);

// A copy of `count` bytes at `offset`, which must lie in one table window; a
// count of 0 or less gives the one byte at `offset`.
Bytes read_bytes(const GameImage& image, std::int64_t offset, std::int64_t count);

// Puts `bytes` into the image at `offset`, inside one table window.
void write_bytes(GameImage& image, std::int64_t offset, const Bytes& bytes);

// Writes the changed ranges back into the file at `archive_path`, which must
// still be the file that was loaded (same date, length and table bytes); when
// a write fails, the bytes already written are put back.
void save_game_image(const GameImage& image, const std::string& archive_path);

// Copies `path` to `path` + ".backup" through a temporary file, so an earlier
// backup survives a failed or interrupted copy; a temporary file left by an
// interrupted copy is replaced.
void make_backup(const std::string& path);
