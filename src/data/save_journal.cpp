/*
 * Undoes a save that was cut short, from a copy of the bytes it was about to overwrite.
 * write_save_journal must return before the first write into the archive, and remove_save_journal
 * may run once the archive and its record are on the disk; in between, the journal marks the save
 * as unfinished. play_back_save_journal has decode turn the file into a Journal, writes the old
 * bytes and record back, and drops the journal last.
 */
#include "data/save_journal.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "data/fatal.h"
#include "data/file_format.h"
#include "data/new_file.h"
#include "data/table_record.h"
#include "platform/platform.h"

namespace {

// The length is given because the literal holds a zero byte: without it the view would stop there,
// at 7 bytes instead of 8.
constexpr std::string_view MAGIC{"VLMRJNL\0", 8};
constexpr std::uint32_t VERSION = 1;

struct Journal {
    std::int64_t archive_size = 0;
    std::vector<Stretch> stretches;
    // Empty means there was no record before the save, so play-back removes the record file
    // instead of restoring one.
    std::optional<Bytes> record;
};

// Nothing when the journal was cut short or is not one of ours.
std::optional<Journal> decode(const Bytes& file, const std::string& path) {
    FileReader in(file);
    const auto magic = in.bytes(MAGIC.size());
    if (in.damaged || !std::equal(magic.begin(), magic.end(), MAGIC.begin())) return std::nullopt;
    const auto version = in.number(4);
    // Another version ends the program instead of returning nothing, since the caller deletes a
    // journal that decodes to nothing, and the archive may still need this one.
    if (version != VERSION)
        fatal(shown_name(path) + " was written in format " + std::to_string(version) +
              ", which this version of velmora-randomizer cannot play back; start the version "
              "that was saving the archive when it stopped");
    Journal journal;
    journal.archive_size = static_cast<std::int64_t>(in.number(8));
    const auto count = in.number(4);
    for (std::uint64_t i = 0; i < count && !in.damaged; ++i) {
        Stretch stretch;
        stretch.offset = static_cast<std::int64_t>(in.number(8));
        const auto bytes = in.bytes(in.number(4));
        stretch.bytes.assign(bytes.begin(), bytes.end());
        journal.stretches.push_back(std::move(stretch));
    }
    if (in.number(1) == 1) {
        const auto record = in.bytes(in.number(8));
        journal.record = Bytes(record.begin(), record.end());
    }
    if (!in.at_end()) return std::nullopt;
    return journal;
}

// The folder is flushed too, or a power loss could bring a removed journal back and the next start
// would undo a finished save.
void remove_durably(const std::string& path, const std::string& what_for) {
    std::error_code error;
    if (!platform::remove_file(path, error) || !platform::flush_folder_of(path, error))
        fatal("cannot remove " + shown_name(path) + what_for + ": " + error.message());
}

}  // namespace

std::string save_journal_path(const std::string& archive_path) {
    return companion_path(archive_path, ".velmora-journal");
}

void write_save_journal(const std::string& archive_path, std::int64_t archive_size,
                        const std::vector<Stretch>& before, const std::optional<Bytes>& record) {
    // The fields must match decode in order and width. One stretch of 10 bytes and a record of 100
    // give 24 bytes up to the count, 22 of stretch and 109 of record: 155 before the seal.
    Bytes out(MAGIC.begin(), MAGIC.end());
    put_number(out, VERSION, 4);
    put_number(out, static_cast<std::uint64_t>(archive_size), 8);
    put_number(out, before.size(), 4);
    for (const Stretch& stretch : before) {
        put_number(out, static_cast<std::uint64_t>(stretch.offset), 8);
        put_number(out, stretch.bytes.size(), 4);
        put_bytes(out, stretch.bytes);
    }
    put_number(out, record ? 1 : 0, 1);
    if (record) {
        put_number(out, record->size(), 8);
        put_bytes(out, *record);
    }
    seal(out);

    const std::string path = save_journal_path(archive_path);
    std::error_code error;
    platform::File file = platform::create_or_truncate(path, error);
    if (!file.is_open()) fatal("cannot write " + shown_name(path) + ": " + error.message());
    // The chain stops at the first failure, so error holds that step's reason. The folder is
    // flushed last, because a file whose name has not reached the disk could be missing after a
    // power loss.
    const bool written = platform::write_at(file, 0, out, error) &&
                         platform::flush_to_disk(file, error) && platform::close(file, error) &&
                         platform::flush_folder_of(path, error);
    if (!written) {
        const std::string reason = error.message();
        std::error_code ignored;
        platform::close(file, ignored);
        platform::remove_file(path, ignored);
        fatal("cannot write " + shown_name(path) + ": " + reason);
    }
}

void remove_save_journal(const std::string& archive_path) {
    remove_durably(save_journal_path(archive_path),
                   "; the next start of the tool puts the archive back as it was before this save");
}

bool save_journal_exists(const std::string& archive_path) {
    // A name the system cannot take has no journal; the load says what is wrong with it.
    if (archive_path.find('\0') != std::string::npos) return false;
    std::error_code error;
    return std::filesystem::exists(platform::native_path(save_journal_path(archive_path)), error);
}

bool play_back_save_journal(const std::string& archive_path) {
    if (!save_journal_exists(archive_path)) return false;
    const std::string path = save_journal_path(archive_path);
    const std::optional<Bytes> file = read_whole_file(path);
    if (!file) return false;
    const std::optional<Journal> journal = decode(*file, path);
    if (!journal) {
        // Cut short before it was complete: the archive was not yet touched.
        remove_durably(path, "");
        return false;
    }

    const std::string failed = "cannot put " + shown_name(archive_path) + " back from " + shown_name(path);
    std::error_code error;
    platform::File archive = platform::open_existing(archive_path, platform::Access::read_write, error);
    if (!archive.is_open()) fatal(failed + ": " + error.message());
    const std::int64_t size = platform::size_of(archive, error);
    if (error) fatal(failed + ": " + error.message());
    // The stretches were taken from an archive of the recorded length; any other length stops
    // here, before the first write, and the journal stays.
    if (size != journal->archive_size)
        fatal(failed + ": the archive is " + std::to_string(size) + " bytes long, and was " +
              std::to_string(journal->archive_size) + " when its save was cut short");
    // This can be repeated: if play-back is itself cut short, the next start writes the same bytes
    // at the same offsets.
    for (const Stretch& stretch : journal->stretches)
        if (!platform::write_at(archive, stretch.offset, stretch.bytes, error)) break;
    if (!error) platform::flush_to_disk(archive, error);
    if (!error) platform::close(archive, error);
    if (error) fatal(failed + ": " + error.message());

    // The record goes back to what it was, so it tells the tables apart again.
    const std::string record_path = table_record_path(archive_path);
    if (journal->record) {
        NewFile record = prepare_new_file(record_path, *journal->record);
        commit_new_file(record);
    } else {
        remove_durably(record_path, "");
    }
    // Comes last, once the archive and the record are back: removed earlier, a crash in between
    // would leave nothing to finish from.
    remove_durably(path, "");
    return true;
}
