/*
 * Holds chosen byte ranges of an archive in memory and serves reads and writes by file offset.
 * Loading checks the path, opens the file and fills one window for each TABLE_DIRECTORY entry, so
 * index i means the same table in both lists. Reads and writes then work on as_written alone: a
 * read sees earlier writes, while the file and the other two copies stay as they were. Problems
 * end in fatal with a message rather than in an error return.
 */
#include "game/game_image.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <system_error>
#include <utility>

#include "base/fatal.h"
#include "game/table_directory.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t NO_WINDOW = static_cast<std::size_t>(-1);

// The directory's tables in the order of their offsets, for a binary search.
constexpr std::array<std::size_t, TABLE_DIRECTORY.size()> TABLES_BY_OFFSET = [] {
    std::array<std::size_t, TABLE_DIRECTORY.size()> order{};
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Insertion sort, run at compile time. The strict comparison leaves tables with equal offsets
    // in directory order.
    for (std::size_t i = 1; i < order.size(); ++i)
        for (std::size_t j = i; j > 0 && TABLE_DIRECTORY[order[j - 1]].offset > TABLE_DIRECTORY[order[j]].offset; --j)
            std::swap(order[j - 1], order[j]);
    return order;
}();

// Whether held window i is there and contains all of [begin, end).
bool window_holds(const GameImage& image, std::size_t i, std::int64_t begin, std::int64_t end) {
    // The index may be the remembered one, which starts at 0 even in an image without windows.
    if (i >= image.windows.size()) return false;
    const HeldWindow& window = image.windows[i];
    // The smaller of table length and buffer size sets the limit, so a range that passes can be
    // copied without leaving as_written.
    return window.present && window.offset == TABLE_DIRECTORY[i].offset && begin >= window.offset &&
           end <= window.offset + std::min(TABLE_DIRECTORY[i].length, static_cast<std::int64_t>(window.as_written.size()));
}

// The held window that contains all of [begin, end), or NO_WINDOW: the
// directory's table that starts last at or before `begin`, looked up by
// halves (a run makes some thousands of writes); the image holds the
// windows in the directory's order.
std::size_t window_holding(const GameImage& image, std::int64_t begin, std::int64_t end) {
    // Tables before `low` start at or before `begin`, those from `high` on start after it. With
    // offsets 100, 200, 300 and begin 250, low goes to 2, then high to 2, and the table at 200 is
    // the candidate.
    std::size_t low = 0, high = TABLES_BY_OFFSET.size();  // the first table starting after `begin`
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (TABLE_DIRECTORY[TABLES_BY_OFFSET[middle]].offset <= begin) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // `begin` lies before the first table, and low - 1 would wrap around.
    if (low == 0) return NO_WINDOW;
    const std::size_t i = TABLES_BY_OFFSET[low - 1];
    return window_holds(image, i, begin, end) ? i : NO_WINDOW;
}

}  // namespace

void require_regular_file(const std::string& path, const char* action) {
    const std::string failed = std::string("cannot ") + action + " " + shown_name(path) + ": ";
    // A system call that takes a C string would stop at the NUL and look at a different, shorter
    // name.
    if (path.find('\0') != std::string::npos) fatal(failed + "a file name cannot hold a NUL byte");
    std::error_code error;
    const platform::FileInfo info = platform::info_at(path, true, error);
    if (error) fatal(failed + error.message());
    switch (info.kind) {
        case platform::Kind::missing: fatal(failed + std::make_error_code(std::errc::no_such_file_or_directory).message());
        case platform::Kind::folder: fatal(failed + std::make_error_code(std::errc::is_a_directory).message());
        case platform::Kind::regular: return;
        default: fatal(failed + "not a regular file");
    }
}

GameImage load_game_image(const std::string& archive_path) {
    require_regular_file(archive_path, "read");
    const std::string failed = "cannot read " + shown_name(archive_path) + ": ";
    GameImage image;
    image.path = archive_path;
    std::error_code error;
    const platform::File file = platform::open_existing(archive_path, platform::Access::read, error);
    if (!file.is_open()) fatal(failed + error.message());
    // Asked of the open file, not of the path, so the details belong to the file being read even
    // if the path was replaced after the check above.
    image.loaded_as = platform::info_of(file, error);
    if (error) fatal(failed + error.message());
    image.file_size = image.loaded_as.size;

    for (const TableWindow& table : TABLE_DIRECTORY) {
        HeldWindow window;
        window.offset = table.offset;
        // A table at 900 of length 200 needs 1100 bytes; in a file of 1000 it is absent and its
        // buffers stay empty.
        window.present = table.offset + table.length <= image.file_size;
        if (window.present) {
            window.loaded.resize(static_cast<std::size_t>(table.length));
            const std::size_t got = platform::read_at(file, table.offset, window.loaded, error);
            // A short read need not set an error, so it is turned into one here; otherwise the
            // window would keep a tail of zeros.
            if (!error && got != window.loaded.size()) error = std::make_error_code(std::errc::io_error);
            if (error) fatal(failed + error.message());
            window.original = window.loaded;
            window.as_written = window.loaded;
        }
        // Absent windows are added too, or later indexes would no longer match the directory.
        image.windows.push_back(std::move(window));
    }
    return image;
}

Bytes read_bytes(const GameImage& image, std::int64_t offset, std::int64_t count) {
    if (count < 1) count = 1;
    for (std::size_t i = 0; i < TABLE_DIRECTORY.size(); ++i) {
        const TableWindow& table = TABLE_DIRECTORY[i];
        // The end is exclusive: in a table at 100 of length 30, offset 120 with count 10 passes
        // and count 11 does not.
        if (offset < table.offset || offset + count > table.offset + table.length) continue;
        const HeldWindow& window = image.windows[i];
        if (!window.present)
            fatal(shown_name(image.path) + " is too short for the " + std::string(table.name) +
                  " table: it needs " + std::to_string(table.offset + table.length) +
                  " bytes and has " + std::to_string(image.file_size));
        // Inside the window, so small enough for an iterator's step.
        const auto first = window.as_written.begin() + static_cast<std::ptrdiff_t>(offset - table.offset);
        return Bytes(first, first + static_cast<std::ptrdiff_t>(count));
    }
    fatal("no game table holds bytes " + std::to_string(offset) + " to " +
          std::to_string(offset + count));
}

void write_bytes(GameImage& image, std::int64_t offset, const Bytes& bytes) {
    write_bytes(image, offset, bytes.data(), bytes.size());
}

void write_bytes(GameImage& image, std::int64_t offset, const std::uint8_t* bytes, std::size_t count) {
    // An empty write returns before the range checks and records no range, whatever its offset.
    if (count == 0) return;
    const std::int64_t end = offset + static_cast<std::int64_t>(count);
    if (end > image.file_size)
        fatal("write at byte " + std::to_string(offset) + " lies past the end of " + shown_name(image.path));
    std::size_t index = image.last_written_window;
    // The remembered window gets the same full test as a fresh one, so an outdated index costs a
    // lookup but cannot misplace a write.
    if (!window_holds(image, index, offset, end)) {
        index = window_holding(image, offset, end);
        if (index == NO_WINDOW)
            fatal("write at byte " + std::to_string(offset) + " lies outside the game tables");
        image.last_written_window = index;
    }
    HeldWindow& window = image.windows[index];
    // Inside the window, so small enough for an index.
    std::copy(bytes, bytes + count, window.as_written.data() + (offset - window.offset));
    // Recorded only after the copy, so the list holds accepted writes in the order they were made.
    if (image.keeps_write_ranges) image.write_ranges.emplace_back(offset, end);
}
