#include "data/archive_save.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "data/fatal.h"
#include "data/new_file.h"
#include "data/save_journal.h"
#include "data/table_record.h"
#include "platform/platform.h"

namespace {

struct Change {
    std::size_t window = 0;
    std::int64_t begin = 0;  // offsets in the window
    std::int64_t end = 0;
};

// One stretch per window, from its first changed byte to its last, so the
// save makes one write per changed window. The bytes in between are written
// back as they are; the save has checked that the file still holds them.
std::vector<Change> changes_of(const GameImage& image) {
    std::vector<Change> changes;
    for (std::size_t i = 0; i < image.windows.size(); ++i) {
        const HeldWindow& window = image.windows[i];
        if (!window.present) continue;
        const auto first = std::mismatch(window.bytes.begin(), window.bytes.end(), window.loaded.begin());
        if (first.first == window.bytes.end()) continue;
        const auto last = std::mismatch(window.bytes.rbegin(), window.bytes.rend(), window.loaded.rbegin());
        changes.push_back(Change{i, first.first - window.bytes.begin(),
                                 static_cast<std::int64_t>(window.bytes.size()) -
                                     (last.first - window.bytes.rbegin())});
    }
    return changes;
}

std::span<const std::uint8_t> part(const Bytes& bytes, const Change& change) {
    return std::span(bytes).subspan(static_cast<std::size_t>(change.begin),
                                    static_cast<std::size_t>(change.end - change.begin));
}

// Writes the stretches as the run leaves them (`new_bytes`) or as they were
// loaded. Writing the new ones stops at the first failure; putting the old
// ones back goes on past one, to put back whatever it can.
bool write_changes(const platform::File& file, const GameImage& image,
                   const std::vector<Change>& changes, bool new_bytes, std::error_code& error) {
    bool written = true;
    for (const Change& change : changes) {
        const HeldWindow& window = image.windows[change.window];
        std::error_code failed;
        if (!platform::write_at(file, window.offset + change.begin,
                                part(new_bytes ? window.bytes : window.loaded, change), failed)) {
            if (written) error = failed;
            written = false;
            if (new_bytes) return false;
        }
    }
    if (written && !platform::flush_to_disk(file, error)) written = false;
    return written;
}

// Whether every table window of the file holds the bytes it had at load.
bool tables_as_loaded(const platform::File& file, const GameImage& image) {
    for (const HeldWindow& window : image.windows) {
        if (!window.present) continue;
        Bytes now(window.loaded.size());
        std::error_code error;
        if (platform::read_at(file, window.offset, now, error) != now.size() || now != window.loaded)
            return false;
    }
    return true;
}

// The file must still be the one that was loaded: same date, same length,
// same table bytes. Anything else means another program replaced or changed
// it, and writing our stretches into it would corrupt it.
bool still_as_loaded(const platform::File& file, const GameImage& image) {
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(platform::native_path(image.path), error);
    if (error || modified != image.modified) return false;
    if (platform::size_of(file, error) != image.file_size || error) return false;
    return tables_as_loaded(file, image);
}

}  // namespace

void save_game_image(const GameImage& image, const std::string& archive_path) {
    require_regular_file(archive_path, "write");
    const std::string failed = "cannot write " + shown_name(archive_path) + ": ";
    std::error_code error;
    platform::File file = platform::open_existing(archive_path, platform::Access::read_write, error);
    if (!file.is_open()) fatal(failed + error.message());
    if (!still_as_loaded(file, image))
        fatal(shown_name(archive_path) + " changed on disk after it was loaded; it was not written");

    const std::string record_path = table_record_path(archive_path);
    NewFile record = prepare_new_file(record_path, encode_table_record(image));
    const std::vector<Change> changes = changes_of(image);
    if (!changes.empty()) {
        std::vector<Stretch> before;
        for (const Change& change : changes) {
            const HeldWindow& window = image.windows[change.window];
            const auto bytes = part(window.loaded, change);
            before.push_back(Stretch{window.offset + change.begin, Bytes(bytes.begin(), bytes.end())});
        }
        write_save_journal(archive_path, image.file_size, before, read_whole_file(record_path));

        if (!write_changes(file, image, changes, true, error)) {
            const std::string reason = error.message();
            // Put the loaded bytes back through a fresh handle, so nothing the
            // failed one still holds can reach the file after them; reading
            // the tables back tells whether the file is as it was.
            platform::close(file, error);
            platform::File again = platform::open_existing(archive_path, platform::Access::read_write, error);
            if (again.is_open()) write_changes(again, image, changes, false, error);
            const bool put_back = again.is_open() && tables_as_loaded(again, image);
            if (!put_back)
                fatal(failed + reason + "; the next start of the tool puts it back as it was");
            remove_save_journal(archive_path);
            fatal(failed + reason);
        }
        if (!platform::close(file, error)) fatal(failed + error.message());
    }
    commit_new_file(record);
    if (!changes.empty()) remove_save_journal(archive_path);
}
