#include "data/game_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "data/fatal.h"
#include "data/table_directory.h"

namespace fs = std::filesystem;

namespace {

std::string errno_text() { return std::strerror(errno); }

// Only a regular file can be an archive; a folder or a FIFO would make the
// read fail oddly or block forever.
void require_regular_file(const std::string& path, const char* action) {
    std::error_code ec;
    fs::file_status status = fs::status(fs::path(path), ec);
    if (ec) fatal(std::string("cannot ") + action + " " + path + ": " + ec.message());
    if (fs::is_directory(status))
        fatal(std::string("cannot ") + action + " " + path + ": " +
              std::make_error_code(std::errc::is_a_directory).message());
    if (!fs::is_regular_file(status))
        fatal(std::string("cannot ") + action + " " + path + ": not a regular file");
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

// Joins overlapping and touching writes of one window, so the save makes one
// write call per changed stretch. Writes never cross a window's edge, and two
// windows that touch are kept apart.
std::vector<std::pair<std::int64_t, std::int64_t>> merged_ranges(const GameImage& image) {
    auto ranges = image.written;
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<std::int64_t, std::int64_t>> merged;
    for (const auto& range : ranges) {
        if (!merged.empty() && range.first <= merged.back().second &&
            window_holding(image, range.first, range.second) ==
                window_holding(image, merged.back().first, merged.back().second))
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    return merged;
}

// The held bytes of [begin, end), as changed by the run or as loaded.
const std::uint8_t* held_bytes(const GameImage& image, std::int64_t begin, std::int64_t end,
                               bool current) {
    const HeldWindow& window = image.windows[window_holding(image, begin, end)];
    const Bytes& bytes = current ? window.bytes : window.loaded;
    return bytes.data() + (begin - window.offset);
}

bool write_ranges(std::fstream& file, const GameImage& image,
                  const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges, bool current) {
    for (const auto& [begin, end] : ranges) {
        file.seekp(begin);
        file.write(reinterpret_cast<const char*>(held_bytes(image, begin, end, current)), end - begin);
        if (!file) return false;
    }
    return static_cast<bool>(file.flush());
}

// The file must still be the one that was loaded: same length, same bytes in
// every table window. Anything else means another program replaced or changed
// it, and writing our ranges into it would corrupt it.
bool still_as_loaded(std::fstream& file, const GameImage& image) {
    file.seekg(0, std::ios::end);
    if (!file || static_cast<std::int64_t>(file.tellg()) != image.file_size) return false;
    for (const HeldWindow& window : image.windows) {
        if (!window.present) continue;
        Bytes now(window.loaded.size());
        file.seekg(window.offset);
        file.read(reinterpret_cast<char*>(now.data()), static_cast<std::streamsize>(now.size()));
        if (!file || now != window.loaded) return false;
    }
    return true;
}

}  // namespace

GameImage load_pacfile(const std::string& pacfile_path) {
    require_regular_file(pacfile_path, "read");
    std::ifstream file(fs::path(pacfile_path), std::ios::binary);
    if (!file) fatal("cannot read " + pacfile_path + ": " + errno_text());

    GameImage image;
    image.path = pacfile_path;
    file.seekg(0, std::ios::end);
    image.file_size = static_cast<std::int64_t>(file.tellg());
    if (!file || image.file_size < 0) fatal("cannot read " + pacfile_path + ": " + errno_text());

    for (const TableWindow& table : TABLE_DIRECTORY) {
        HeldWindow window;
        window.offset = table.offset;
        window.present = table.offset + table.length <= image.file_size;
        if (window.present) {
            window.loaded.resize(static_cast<std::size_t>(table.length));
            file.seekg(table.offset);
            file.read(reinterpret_cast<char*>(window.loaded.data()), table.length);
            if (!file) fatal("cannot read " + pacfile_path + ": " + errno_text());
            window.bytes = window.loaded;
        }
        image.windows.push_back(std::move(window));
    }
    return image;
}

Bytes get_offset_data(const GameImage& image, std::int64_t offset, std::int64_t endoffset) {
    const std::int64_t count = endoffset > 0 ? endoffset : 1;
    for (std::size_t i = 0; i < TABLE_DIRECTORY.size(); ++i) {
        const TableWindow& table = TABLE_DIRECTORY[i];
        if (offset < table.offset || offset + count > table.offset + table.length) continue;
        const HeldWindow& window = image.windows[i];
        if (!window.present)
            fatal(image.path + " is too short for the " + std::string(table.name) +
                  " table: it needs " + std::to_string(table.offset + table.length) +
                  " bytes and has " + std::to_string(image.file_size));
        const auto first = window.bytes.begin() + (offset - table.offset);
        return Bytes(first, first + count);
    }
    fatal("no game table holds bytes " + std::to_string(offset) + " to " +
          std::to_string(offset + count));
}

void write_data(GameImage& image, const Bytes& s, std::int64_t offset) {
    if (s.empty()) return;
    const std::int64_t end = offset + static_cast<std::int64_t>(s.size());
    if (end > image.file_size)
        fatal("write at byte " + std::to_string(offset) + " lies past the end of " + image.path);
    const std::size_t index = window_holding(image, offset, end);
    if (index == NO_WINDOW)
        fatal("write at byte " + std::to_string(offset) + " lies outside the game tables");
    HeldWindow& window = image.windows[index];
    std::copy(s.begin(), s.end(), window.bytes.begin() + (offset - window.offset));
    image.written.emplace_back(offset, end);
}

void save_pacfile(const GameImage& image, const std::string& pacfile_path) {
    require_regular_file(pacfile_path, "write");
    std::fstream file(fs::path(pacfile_path), std::ios::in | std::ios::out | std::ios::binary);
    if (!file) fatal("cannot write " + pacfile_path + ": " + errno_text());
    if (!still_as_loaded(file, image))
        fatal(pacfile_path + " changed on disk after it was loaded; it was not written");

    const auto ranges = merged_ranges(image);
    file.clear();
    if (!write_ranges(file, image, ranges, true)) {
        const std::string reason = errno_text();
        file.clear();
        write_ranges(file, image, ranges, false);  // put the old bytes back where we can
        fatal("cannot write " + pacfile_path + ": " + reason);
    }
    file.close();
    if (file.fail()) fatal("cannot write " + pacfile_path + ": " + errno_text());
}

void make_backup(const std::string& path) {
    require_regular_file(path, "read");
    if (!std::ifstream(fs::path(path), std::ios::binary))
        fatal("cannot read " + path + ": " + errno_text());

    const fs::path backup = fs::path(path + ".backup");
    const fs::path partial = fs::path(path + ".backup.partial");
    std::error_code ec;
    fs::copy_file(fs::path(path), partial, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(partial, backup, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        fatal("cannot write " + backup.string() + ": " + ec.message());
    }
}
