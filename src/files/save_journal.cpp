#include "files/save_journal.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "base/checksum.h"
#include "base/fatal.h"
#include "files/companions.h"
#include "files/file_format.h"
#include "files/new_file.h"
#include "files/table_record.h"
#include "platform/platform.h"

namespace {

constexpr std::string_view MAGIC{"VLMRJNL\0", 8};
constexpr std::uint32_t VERSION = 3;
constexpr std::uint32_t VERSION_SEALED_BY_SHA512 = 2;
constexpr std::uint32_t VERSION_WITHOUT_NEW_BYTES = 1;
// Two copies of the tables and a record: well under a megabyte.
constexpr std::int64_t LARGEST_JOURNAL = 4 << 20;
constexpr std::string_view UNPLAYED_SUFFIX = ".velmora-journal-unplayed";

struct Journal {
    std::uint64_t version = VERSION;
    std::int64_t archive_size = 0;
    std::vector<Stretch> stretches;
    std::optional<Bytes> record;
};

// Nothing when the journal was cut short or is not one of ours. The journal
// holds views into `file`, so a temporary cannot be decoded.
std::optional<Journal> decode(const Bytes&& file, const std::string& path) = delete;
std::optional<Journal> decode(const Bytes& file, const std::string& path) {
    // The header says which seal to check; a newer format is kept for the
    // version that wrote it, whatever its seal.
    const std::uint64_t claimed = claimed_version(file, MAGIC);
    if (claimed > VERSION)
        fatal(shown_name(path) + " was written in format " + std::to_string(claimed) +
              ", which this version of velmora-randomizer cannot play back; start the version "
              "that was saving the archive when it stopped");
    FileReader in(file, claimed == VERSION ? Seal::checksum : Seal::sha512);
    const auto magic = in.bytes(MAGIC.size());
    if (in.damaged || !std::equal(magic.begin(), magic.end(), MAGIC.begin())) return std::nullopt;
    Journal journal;
    journal.version = in.number(4);
    if (journal.version != VERSION && journal.version != VERSION_SEALED_BY_SHA512 &&
        journal.version != VERSION_WITHOUT_NEW_BYTES)
        return std::nullopt;
    journal.archive_size = static_cast<std::int64_t>(in.number(8));
    const auto count = in.number(4);
    for (std::uint64_t i = 0; i < count && !in.damaged; ++i) {
        Stretch stretch;
        stretch.offset = static_cast<std::int64_t>(in.number(8));
        const auto length = in.number(4);
        stretch.before = in.bytes(length);
        if (journal.version != VERSION_WITHOUT_NEW_BYTES) stretch.after = in.bytes(length);
        journal.stretches.push_back(std::move(stretch));
    }
    if (in.number(1) == 1) {
        const auto record = in.bytes(in.number(8));
        journal.record = Bytes(record.begin(), record.end());
    }
    if (!in.at_end()) return std::nullopt;
    return journal;
}

void remove_durably(const std::string& path, const std::string& what_next) {
    std::error_code error;
    if (!platform::remove_file(path, error) || !platform::flush_folder_of(path, error))
        fatal("cannot remove " + shown_name(path) + ": " + error.message() + what_next);
}

// Why the archive does not hold what the journal's save left, or "". Marks
// the stretches that need their old bytes back: a stretch the save never
// reached is left alone, so a disk that refuses writes there cannot stop
// the rest from being put back. The archive's length proves nothing (another
// program may add to an archive without touching its tables), so it is not
// compared. A failed read is no proof either way: it ends the program with
// the journal where it is.
std::string mismatch(const platform::File& archive, const Journal& journal, const std::string& archive_path,
                     const std::string& path, std::vector<bool>& to_write) {
    const bool without_new_bytes = journal.version == VERSION_WITHOUT_NEW_BYTES;
    for (const Stretch& stretch : journal.stretches) {
        Bytes now(stretch.before.size());
        std::error_code error;
        const std::size_t got = platform::read_at(archive, stretch.offset, now, error);
        if (error)
            fatal("cannot read " + shown_name(archive_path) + " to check it against " + shown_name(path) + ": " +
                  error.message() + "; nothing was changed: start the tool again");
        if (got != now.size()) return "it ends before the tables that save wrote";
        // Byte by byte: a write cut short by a power loss may leave a stretch
        // part old and part new.
        for (std::size_t i = 0; i < now.size() && !without_new_bytes; ++i)
            if (now[i] != stretch.before[i] && now[i] != stretch.after[i])
                return "its tables hold other bytes than that save left";
        to_write.push_back(!std::equal(now.begin(), now.end(), stretch.before.begin(), stretch.before.end()));
    }
    return "";
}

// A journal of format 1 holds no new bytes, so it cannot tell what its save
// left from a copy put back since: it is played back only when the tables it
// gives are ones a record knows (the record before that save, or, for a
// first save, the one that save made).
bool old_journal_gives_known_tables(const std::string& archive_path, const Journal& journal) {
    GameImage image = load_game_image(archive_path);
    for (const Stretch& stretch : journal.stretches) {
        const auto end = stretch.offset + static_cast<std::int64_t>(stretch.before.size());
        for (HeldWindow& window : image.windows)
            if (window.present && stretch.offset >= window.offset &&
                end <= window.offset + static_cast<std::int64_t>(window.loaded.size()))
                std::copy(stretch.before.begin(), stretch.before.end(),
                          window.loaded.begin() + static_cast<std::ptrdiff_t>(stretch.offset - window.offset));
    }
    const std::optional<Bytes> record = journal.record ? journal.record : read_table_record_file(archive_path);
    return record && record_knows_tables(*record, image);
}

// The first free name of "<archive>.velmora-journal-unplayed", "-2", ...
std::string set_aside_name(const std::string& archive_path) {
    constexpr int MOST_SET_ASIDE = 10'000;
    for (int n = 1; n <= MOST_SET_ASIDE; ++n) {
        const std::string name = n == 1 ? set_aside_journal_path(archive_path)
                                        : numbered_companion_of_file(archive_path, UNPLAYED_SUFFIX, n);
        std::error_code error;
        const platform::FileInfo info = platform::info_at(name, false, error);
        if (error) fatal("cannot set " + shown_name(save_journal_path(archive_path)) + " aside as " +
                         shown_name(name) + ": " + error.message());
        if (info.kind == platform::Kind::missing) return name;
    }
    fatal("cannot set " + shown_name(save_journal_path(archive_path)) + " aside: " +
          std::to_string(MOST_SET_ASIDE) + " journals set aside stand beside it already; move some away");
}

// Before a finished save's journal is removed it is made unplayable, flushed:
// a removal that another program delays (on Windows, a file it holds open)
// then cannot put a complete save back.
void make_unplayable(const std::string& path, std::error_code& error) {
    platform::File file = platform::open_existing(path, platform::Access::read_write, error);
    if (!file.is_open()) return;
    const Bytes blank(MAGIC.size(), 0);
    if (platform::write_at(file, 0, blank, error) && platform::flush_data_to_disk(file, error))
        platform::close(file, error);
}

}  // namespace

std::string save_journal_path(const std::string& archive_path) {
    return companion_of_file(archive_path, ".velmora-journal");
}

std::string set_aside_journal_path(const std::string& archive_path) {
    return companion_of_file(archive_path, UNPLAYED_SUFFIX);
}

std::string numbered_set_aside_path_like(const std::string& archive_path, const std::string& name) {
    const int number = number_ending(name);
    if (number < 2) return "";
    std::string numbered = numbered_companion_of_file(archive_path, UNPLAYED_SUFFIX, number);
    return platform::file_name_of(numbered) == platform::file_name_of(name) ? numbered : "";
}

void write_save_journal(const std::string& archive_path, std::int64_t archive_size,
                        const std::vector<Stretch>& stretches, const std::optional<Bytes>& record) {
    // Its length known before it is built, so the buffer is never moved. The
    // record is written from where it is held, the seal after it.
    std::size_t size = MAGIC.size() + 16 + 9;
    for (const Stretch& stretch : stretches) size += 12 + stretch.before.size() + stretch.after.size();
    Bytes out;
    out.reserve(size);
    out.assign(MAGIC.begin(), MAGIC.end());
    put_number(out, VERSION, 4);
    put_number(out, static_cast<std::uint64_t>(archive_size), 8);
    put_number(out, stretches.size(), 4);
    for (const Stretch& stretch : stretches) {
        put_number(out, static_cast<std::uint64_t>(stretch.offset), 8);
        put_number(out, stretch.before.size(), 4);
        put_bytes(out, stretch.before);
        put_bytes(out, stretch.after);
    }
    put_number(out, record ? 1 : 0, 1);
    if (record) put_number(out, record->size(), 8);
    std::span<const std::uint8_t> record_bytes;
    if (record) record_bytes = *record;
    Checksummer sealing;
    checksum_start(sealing);
    checksum_add(sealing, out);
    checksum_add(sealing, record_bytes);
    Bytes seal_bytes;
    put_bytes(seal_bytes, checksum_finish(sealing));

    // Created new: a link placed at its name is never followed, and nothing
    // standing there is truncated.
    const std::string path = save_journal_path(archive_path);
    std::error_code error;
    platform::File file = platform::create_new(path, error);
    if (!file.is_open()) fatal("cannot write " + shown_name(path) + ": " + error.message());
    const auto record_end = static_cast<std::int64_t>(out.size() + record_bytes.size());
    const bool written = platform::write_at(file, 0, out, error) &&
                         platform::write_at(file, static_cast<std::int64_t>(out.size()), record_bytes, error) &&
                         platform::write_at(file, record_end, seal_bytes, error) && platform::flush_to_disk(file, error) &&
                         platform::close(file, error) && platform::flush_folder_of(path, error);
    if (!written) {
        const std::string reason = error.message();
        std::error_code ignored;
        platform::close(file, ignored);
        platform::remove_file(path, ignored);
        fatal("cannot write " + shown_name(path) + ": " + reason);
    }
}

void remove_save_journal(const std::string& archive_path) {
    const std::string path = save_journal_path(archive_path);
    const std::string archive = shown_name(archive_path);
    std::error_code error;
    make_unplayable(path, error);
    if (error)
        fatal("cannot remove " + shown_name(path) + ": " + error.message() + "; " + archive +
              " was written, and the next start of the tool puts it back as it was before this save");
    // Unplayable now: whatever becomes of its name, the save stands.
    if (!platform::remove_file(path, error))
        fatal("cannot remove " + shown_name(path) + ": " + error.message() + "; " + archive +
              " was written, and the next start of the tool removes the journal");
    if (!platform::flush_folder_of(path, error))
        fatal("cannot remove " + shown_name(path) + " durably: " + error.message() + "; " + archive +
              " was written, and should the journal come back after a system stop, the next start of the tool "
              "removes it");
}

bool save_journal_exists(const std::string& archive_path) {
    // A name the system cannot take has no journal; the load says what is wrong with it.
    if (archive_path.find('\0') != std::string::npos) return false;
    std::error_code error;
    return platform::info_at(save_journal_path(archive_path), false, error).kind != platform::Kind::missing;
}

Recovery recover_interrupted_save(const std::string& archive_path) {
    if (!save_journal_exists(archive_path)) return {};
    const std::string path = save_journal_path(archive_path);
    const std::optional<Bytes> file =
        read_own_file(path, LARGEST_JOURNAL, "; move it away, then start the tool again");
    if (!file) return {};
    const std::optional<Journal> journal = decode(*file, path);
    if (!journal) {
        // Cut short before it was complete: nothing else was touched yet.
        remove_durably(path, "");
        return {};
    }

    const std::string failed = "cannot put " + shown_name(archive_path) + " back from " + shown_name(path);
    std::error_code error;
    platform::File archive = platform::open_existing(archive_path, platform::Access::read_write, error);
    if (!archive.is_open()) fatal(failed + ": " + error.message());
    std::vector<bool> to_write;
    std::string why = mismatch(archive, *journal, archive_path, path, to_write);
    if (why.empty() && journal->version == VERSION_WITHOUT_NEW_BYTES &&
        !old_journal_gives_known_tables(archive_path, *journal))
        why = "putting it back would not give tables its record knows";
    if (!why.empty()) {
        Recovery recovery{Recovery::set_aside, set_aside_name(archive_path), why};
        if (!platform::replace_file(path, recovery.set_aside_as, error) || !platform::flush_folder_of(path, error))
            fatal("cannot set " + shown_name(path) + " aside: " + error.message());
        return recovery;
    }
    for (std::size_t i = 0; i < journal->stretches.size() && !error; ++i)
        if (to_write[i]) platform::write_at(archive, journal->stretches[i].offset, journal->stretches[i].before, error);
    if (!error) platform::flush_data_to_disk(archive, error);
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
    remove_durably(path, "");
    return {Recovery::played_back, "", ""};
}
