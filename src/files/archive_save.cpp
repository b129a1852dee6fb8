#include "files/archive_save.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "base/fatal.h"
#include "files/new_file.h"
#include "files/save_journal.h"
#include "files/table_record.h"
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
        const auto first = std::mismatch(window.as_written.begin(), window.as_written.end(), window.loaded.begin());
        if (first.first == window.as_written.end()) continue;
        const auto last = std::mismatch(window.as_written.rbegin(), window.as_written.rend(), window.loaded.rbegin());
        changes.push_back(Change{i, first.first - window.as_written.begin(),
                                 static_cast<std::int64_t>(window.as_written.size()) -
                                     (last.first - window.as_written.rbegin())});
    }
    return changes;
}

// Offsets inside a window, which is a few KB long.
std::span<const std::uint8_t> part(const Bytes& bytes, const Change& change) {
    return std::span(bytes).subspan(static_cast<std::size_t>(change.begin),
                                    static_cast<std::size_t>(change.end - change.begin));
}

std::vector<Stretch> stretches_of(const GameImage& image, const std::vector<Change>& changes) {
    std::vector<Stretch> stretches;
    for (const Change& change : changes) {
        const HeldWindow& window = image.windows[change.window];
        stretches.push_back(
            Stretch{window.offset + change.begin, part(window.loaded, change), part(window.as_written, change)});
    }
    return stretches;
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

// The file must still be the one that was loaded: the same file, date and
// length, the same table bytes. Anything else means another program replaced
// or changed it, and writing our stretches into it would corrupt it.
bool still_as_loaded(const platform::File& file, const GameImage& image) {
    std::error_code error;
    const platform::FileInfo now = platform::info_of(file, error);
    if (error || !platform::same_file_info(now, image.loaded_as) || now.modified != image.loaded_as.modified ||
        now.size != image.file_size)
        return false;
    return tables_as_loaded(file, image);
}

bool write_stretches(const platform::File& file, const std::vector<Stretch>& stretches, std::error_code& error) {
    for (const Stretch& stretch : stretches)
        if (!platform::write_at(file, stretch.offset, stretch.after, error)) return false;
    return platform::flush_data_to_disk(file, error);
}

// After a failure once the journal is on the disk: the journal puts the
// archive and the record back at once (the message of the failure says it
// was not written), or, failing that, at the next start.
[[noreturn]] void undo_and_fail(const std::string& archive_path, const std::string& message) {
    bool put_back = false;
    try {
        put_back = recover_interrupted_save(archive_path).what == Recovery::played_back;
    } catch (const FatalError&) {
    }
    fatal(put_back ? message
                   : message + "; the next start of the tool puts " + shown_name(archive_path) + " back as it was");
}

}  // namespace

std::string save_game_image(const GameImage& image, const std::string& archive_path) {
    require_regular_file(archive_path, "write");
    const std::string failed = "cannot write " + shown_name(archive_path) + ": ";
    std::error_code error;
    platform::File file = platform::open_existing(archive_path, platform::Access::read_write, error);
    if (!file.is_open()) fatal(failed + error.message());
    if (!still_as_loaded(file, image))
        fatal(shown_name(archive_path) + " changed on disk after it was loaded; it was not written");

    const std::string record_path = table_record_path(archive_path);
    const std::string untouched = "; " + shown_name(archive_path) + " was not written";
    require_writable_name(record_path);
    const Bytes new_record = encode_table_record(image);
    const std::vector<Stretch> stretches = stretches_of(image, changes_of(image));
    // A record of the same length is written over in place once the journal
    // holds it as it was (a re-roll's): no temporary, and no old file to
    // free. Else a new one takes its name.
    platform::File record_in_place;
    std::optional<Bytes> old_record;
    if (!stretches.empty()) old_record = open_record_to_overwrite(archive_path, record_in_place);
    if (!old_record) old_record = read_table_record_file(archive_path);
    const bool in_place = record_in_place.is_open() && old_record->size() == new_record.size();
    if (!in_place) record_in_place = platform::File();
    NewFile record = !in_place && old_record != new_record ? prepare_new_file(record_path, new_record) : NewFile{};
    // Kept before anything is replaced, and left should the save fail: a copy too many is no loss.
    const std::string kept = image.record_to_keep ? keep_record(archive_path, *image.record_to_keep) : "";
    if (stretches.empty()) {
        if (!record.temporary.empty()) commit_new_file(record, untouched);
        return kept;
    }
    write_save_journal(archive_path, image.file_size, stretches, old_record);
    try {
        if (in_place) {
            overwrite_record(record_in_place, archive_path, new_record);
        } else if (!record.temporary.empty()) {
            commit_new_file(record);
        }
    } catch (const FatalError& failure) {
        // A record that never took its name left everything as it was but
        // the journal; one that did, or one written in place, is put back
        // with the archive.
        if (record.committed || in_place) undo_and_fail(archive_path, failure.message);
        std::error_code ignored;
        platform::remove_file(save_journal_path(archive_path), ignored);
        platform::flush_folder_of(save_journal_path(archive_path), ignored);
        fatal(failure.message + untouched);
    }
    if (!write_stretches(file, stretches, error) || !platform::close(file, error)) {
        const std::string reason = error.message();
        // Through a fresh handle, so nothing the failed one still holds can
        // reach the file after the old bytes.
        std::error_code ignored;
        platform::close(file, ignored);
        undo_and_fail(archive_path, failed + reason);
    }
    remove_save_journal(archive_path);
    return kept;
}
