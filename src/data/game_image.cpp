#include "data/game_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "data/fatal.h"
#include "data/table_directory.h"

namespace fs = std::filesystem;

namespace {

std::string errno_text() { return std::strerror(errno); }

// Only a regular file can be an archive; a folder or a FIFO would make the
// read fail oddly or block forever. A NUL byte would end the name early at
// the system call, so the tool would work on another file than the one typed.
void require_regular_file(const std::string& path, const char* action) {
    const std::string failed = std::string("cannot ") + action + " " + shown_name(path) + ": ";
    if (path.find('\0') != std::string::npos) fatal(failed + "a file name cannot hold a NUL byte");
    std::error_code ec;
    fs::file_status status = fs::status(fs::path(path), ec);
    if (ec) fatal(failed + ec.message());
    if (fs::is_directory(status))
        fatal(failed + std::make_error_code(std::errc::is_a_directory).message());
    if (!fs::is_regular_file(status)) fatal(failed + "not a regular file");
}

constexpr std::size_t NO_WINDOW = static_cast<std::size_t>(-1);

// The held window that contains all of [begin, end), or NO_WINDOW.
std::size_t window_holding(const GameImage& image, std::int64_t begin, std::int64_t end) {
    for (std::size_t i = 0; i < image.windows.size(); ++i) {
        const HeldWindow& window = image.windows[i];
        if (window.present && begin >= window.offset &&
            end <= window.offset + static_cast<std::int64_t>(window.loaded.size()))
            return i;
    }
    return NO_WINDOW;
}

// One stretch per changed window, from its first written byte to its last, so
// the save makes one write call per changed window instead of one per field.
// The bytes between two writes are written back as they were loaded, and the
// save has checked that the file still holds them. Two windows that touch are
// kept apart.
std::vector<std::pair<std::int64_t, std::int64_t>> merged_ranges(const GameImage& image) {
    std::vector<std::pair<std::int64_t, std::int64_t>> merged;
    for (const HeldWindow& window : image.windows)
        if (window.changed_begin < window.changed_end)
            merged.emplace_back(window.changed_begin, window.changed_end);
    return merged;
}

// The held bytes of [begin, end), as changed by the run or as loaded.
const std::uint8_t* held_bytes(const GameImage& image, std::int64_t begin, std::int64_t end,
                               bool current) {
    const HeldWindow& window = image.windows[window_holding(image, begin, end)];
    const Bytes& bytes = current ? window.bytes : window.loaded;
    return bytes.data() + (begin - window.offset);
}

// Writes the ranges in order and stops at the first that fails; with `current`
// unset it writes the bytes as loaded, and goes on past a failed range, to put
// back whatever it can.
bool write_ranges(std::fstream& file, const GameImage& image,
                  const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges, bool current) {
    bool written = true;
    for (const auto& [begin, end] : ranges) {
        file.seekp(begin);
        file.write(reinterpret_cast<const char*>(held_bytes(image, begin, end, current)), end - begin);
        file.flush();
        if (!file) {
            if (current) return false;
            written = false;
            file.clear();
        }
    }
    return written;
}

// Whether every table window of the file holds the bytes it had at load.
bool tables_as_loaded(std::istream& file, const GameImage& image) {
    for (const HeldWindow& window : image.windows) {
        if (!window.present) continue;
        Bytes now(window.loaded.size());
        file.seekg(window.offset);
        file.read(reinterpret_cast<char*>(now.data()), static_cast<std::streamsize>(now.size()));
        if (!file || now != window.loaded) return false;
    }
    return true;
}

// The file must still be the one that was loaded: same date, same length,
// same table bytes. Anything else means another program replaced or changed
// it, and writing our ranges into it would corrupt it.
bool still_as_loaded(std::fstream& file, const GameImage& image, const std::string& archive_path) {
    std::error_code ec;
    if (fs::last_write_time(fs::path(archive_path), ec) != image.modified || ec) return false;
    file.seekg(0, std::ios::end);
    if (!file || static_cast<std::int64_t>(file.tellg()) != image.file_size) return false;
    return tables_as_loaded(file, image);
}

}  // namespace

GameImage load_game_image(const std::string& archive_path) {
    require_regular_file(archive_path, "read");
    const std::string failed = "cannot read " + shown_name(archive_path) + ": ";
    GameImage image;
    std::error_code ec;
    image.modified = fs::last_write_time(fs::path(archive_path), ec);
    if (ec) fatal(failed + ec.message());
    std::ifstream file(fs::path(archive_path), std::ios::binary);
    if (!file) fatal(failed + errno_text());

    image.path = archive_path;
    file.seekg(0, std::ios::end);
    image.file_size = static_cast<std::int64_t>(file.tellg());
    if (!file || image.file_size < 0) fatal(failed + errno_text());

    for (const TableWindow& table : TABLE_DIRECTORY) {
        HeldWindow window;
        window.offset = table.offset;
        window.present = table.offset + table.length <= image.file_size;
        if (window.present) {
            window.loaded.resize(static_cast<std::size_t>(table.length));
            file.seekg(table.offset);
            file.read(reinterpret_cast<char*>(window.loaded.data()), table.length);
            if (!file) fatal(failed + errno_text());
            window.bytes = window.loaded;
        }
        image.windows.push_back(std::move(window));
    }
    return image;
}

Bytes read_bytes(const GameImage& image, std::int64_t offset, std::int64_t count) {
    if (count < 1) count = 1;
    for (std::size_t i = 0; i < TABLE_DIRECTORY.size(); ++i) {
        const TableWindow& table = TABLE_DIRECTORY[i];
        if (offset < table.offset || offset + count > table.offset + table.length) continue;
        const HeldWindow& window = image.windows[i];
        if (!window.present)
            fatal(shown_name(image.path) + " is too short for the " + std::string(table.name) +
                  " table: it needs " + std::to_string(table.offset + table.length) +
                  " bytes and has " + std::to_string(image.file_size));
        const auto first = window.bytes.begin() + (offset - table.offset);
        return Bytes(first, first + count);
    }
    fatal("no game table holds bytes " + std::to_string(offset) + " to " +
          std::to_string(offset + count));
}

void write_bytes(GameImage& image, std::int64_t offset, const Bytes& bytes) {
    if (bytes.empty()) return;
    const std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
    if (end > image.file_size)
        fatal("write at byte " + std::to_string(offset) + " lies past the end of " + shown_name(image.path));
    const std::size_t index = window_holding(image, offset, end);
    if (index == NO_WINDOW)
        fatal("write at byte " + std::to_string(offset) + " lies outside the game tables");
    HeldWindow& window = image.windows[index];
    std::copy(bytes.begin(), bytes.end(), window.bytes.begin() + (offset - window.offset));
    image.written.emplace_back(offset, end);
    const bool first_write = window.changed_begin == window.changed_end;
    window.changed_begin = first_write ? offset : std::min(window.changed_begin, offset);
    window.changed_end = first_write ? end : std::max(window.changed_end, end);
}

void save_game_image(const GameImage& image, const std::string& archive_path) {
    require_regular_file(archive_path, "write");
    const std::string failed = "cannot write " + shown_name(archive_path) + ": ";
    const fs::path path(archive_path);
    const auto mode = std::ios::in | std::ios::out | std::ios::binary;
    std::fstream file(path, mode);
    if (!file) fatal(failed + errno_text());
    if (!still_as_loaded(file, image, archive_path))
        fatal(shown_name(archive_path) + " changed on disk after it was loaded; it was not written");

    const auto ranges = merged_ranges(image);
    file.clear();
    if (!write_ranges(file, image, ranges, true)) {
        const std::string reason = errno_text();
        // Put the loaded bytes back through a fresh stream, so nothing the
        // failed one still holds can reach the file after them. A range the
        // failure kept from being written may fail again; reading the tables
        // back through a third stream tells whether the file is as it was.
        file.close();
        std::fstream again(path, mode);
        if (again) write_ranges(again, image, ranges, false);
        again.close();
        std::ifstream check(path, std::ios::binary);
        if (!check || !tables_as_loaded(check, image))
            fatal(failed + reason + "; some of its table bytes could not be put back as they were");
        fatal(failed + reason);
    }
    file.close();
    if (file.fail()) fatal(failed + errno_text());
}

void make_backup(const std::string& path) {
    require_regular_file(path, "read");
    std::ifstream in(fs::path(path), std::ios::binary);
    if (!in) fatal("cannot read " + shown_name(path) + ": " + errno_text());

    const fs::path backup = fs::path(path + ".backup");
    const fs::path partial = fs::path(path + ".backup.partial");
    std::error_code ec;
    fs::remove(partial, ec);  // left by a copy that was interrupted

    // Copied in pieces rather than by the library, whose report of a failed
    // write can be a bare "Input/output error" where the disk is full.
    std::string failure;
    const auto cannot_write = [&] { return "cannot write " + shown_name(backup.string()) + ": " + errno_text(); };
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) failure = cannot_write();
    std::vector<char> piece(std::size_t{1} << 20);
    while (failure.empty() && !in.eof()) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        if (in.bad())
            failure = "cannot read " + shown_name(path) + ": " + errno_text();
        else if (!out.write(piece.data(), in.gcount()))
            failure = cannot_write();
    }
    if (failure.empty() && !out.flush()) failure = cannot_write();
    out.close();
    if (failure.empty() && out.fail()) failure = cannot_write();
    if (failure.empty()) {
        fs::rename(partial, backup, ec);
        if (ec) failure = "cannot write " + shown_name(backup.string()) + ": " + ec.message();
    }
    if (!failure.empty()) {
        fs::remove(partial, ec);
        fatal(failure);
    }
}
