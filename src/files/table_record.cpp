/*
 * Reads, checks and writes the file that holds an archive's original tables, and settles from it
 * which tables a run starts from. Bytes from disk go through decode, which tries decode_block on
 * the whole file or on its halves; the loaded tables are then compared with the recorded
 * originals, and after that with the mark of the tables last written. In the other direction
 * block_of builds one sealed block and encode_table_record doubles it. A decoded record holds
 * views, so the bytes it came from must outlive it. Windows of the image, the record and
 * TABLE_DIRECTORY are matched by index.
 */
#include "files/table_record.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "base/checksum.h"
#include "base/fatal.h"
#include "files/companions.h"
#include "files/new_file.h"
#include "game/table_directory.h"
#include "platform/platform.h"

namespace {

// The explicit length keeps the closing zero byte. Built from the literal alone the view would
// stop at 7 bytes, and the fields after the magic would be read one byte early.
constexpr std::string_view MAGIC{"VLMRREC\0", 8};
constexpr std::uint32_t ONE_COPY_VERSION = 1;
// Two copies, each sealed by SHA-512, with the SHA-512 of the written tables.
constexpr std::uint32_t SHA512_COPIES_VERSION = 2;
// Two copies of the tables, about 30 KB each; anything much larger is not a record.
constexpr std::int64_t LARGEST_RECORD = 4 << 20;
// Kept records are numbered from 1; past this many something else is wrong.
constexpr int MOST_KEPT_RECORDS = 10'000;

// Views into the record file's bytes, which outlive every decoding of them.
struct RecordedWindow {
    // When false, `original` stays empty: decode_block reads a window's bytes only after a flag of
    // 1.
    bool present = false;
    std::span<const std::uint8_t> original;
};

// decode_block fills one window per entry of TABLE_DIRECTORY, or gives no record. The functions
// that index `windows` by the image's count rely on that.
struct TableRecord {
    std::uint64_t version = 0;
    std::vector<RecordedWindow> windows;  // in directory order
    std::span<const std::uint8_t> written;  // the mark of the tables its save wrote
};

// std::ranges::equal, which the WebAssembly build's library lacks.
bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // The four-iterator form compares lengths too: spans of different length are unequal and
    // neither is read past its end. Two empty spans are equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Used for reading old blocks. block_of names its seal itself, so a format with another seal has
// to be changed in both places.
Seal seal_of(std::uint64_t version) { return version >= 3 ? Seal::checksum : Seal::sha512; }

// What a record of `version` keeps of the tables its save wrote: their
// SHA-512 up to format 2, their checksum since.
Bytes written_mark(const GameImage& image, Bytes HeldWindow::*which, std::uint64_t version) {
    Bytes mark;
    if (version >= 3) {
        Checksummer checksummer;
        checksum_start(checksummer);
        for (const HeldWindow& window : image.windows) {
            // The flag goes in before the bytes so that the position of an absent window counts.
            // Without it, "first window absent, second holds X" and "first holds X, second absent"
            // would give the same mark.
            const std::uint8_t present = window.present ? 1 : 0;
            checksum_add(checksummer, std::span(&present, 1));
            if (window.present) checksum_add(checksummer, window.*which);
        }
        put_bytes(mark, checksum_finish(checksummer));
    } else {
        put_bytes(mark, tables_digest(image, which));
    }
    return mark;
}

enum class Readable { yes, damaged, newer_format };

// `record` means something only when `readable` is yes; otherwise it is the empty default, and
// indexing its windows would run out of bounds.
struct ReadRecord {
    Readable readable = Readable::damaged;
    std::uint64_t version = 0;   // of a newer format
    // Set only for a file of two copies of which just one decodes, so a format 1 record leaves it
    // false.
    bool one_copy_damaged = false;
    TableRecord record;
};

// One sealed block of format `version`, or nothing when it is damaged.
std::optional<TableRecord> decode_block(std::span<const std::uint8_t> block, std::uint64_t version) {
    FileReader in(block, seal_of(version));
    const auto magic = in.bytes(MAGIC.size());
    // The version inside the block must be the one asked for, because that one has already chosen
    // the seal and will choose the length of the mark below.
    if (in.damaged || !std::equal(magic.begin(), magic.end(), MAGIC.begin()) || in.number(4) != version)
        return std::nullopt;
    TableRecord record;
    record.version = version;
    if (in.number(4) != TABLE_DIRECTORY.size()) return std::nullopt;
    record.windows.reserve(TABLE_DIRECTORY.size());
    for (std::size_t i = 0; i < TABLE_DIRECTORY.size() && !in.damaged; ++i) {
        const auto offset = in.number(8);
        const auto length = in.number(4);
        RecordedWindow window;
        window.present = in.number(1) == 1;
        // A window must lie exactly where TABLE_DIRECTORY puts it. That ties the originals to the
        // right tables, and the length read next is then known to be the directory's own.
        if (offset != static_cast<std::uint64_t>(TABLE_DIRECTORY[i].offset) ||
            length != static_cast<std::uint64_t>(TABLE_DIRECTORY[i].length))
            return std::nullopt;
        if (window.present) {
            window.original = in.bytes(length);
        }
        record.windows.push_back(std::move(window));
    }
    record.written = in.bytes(version >= 3 ? sizeof(Checksum) : sizeof(Digest));
    // The block has to end right after the mark: bytes left over refuse it even when each field
    // before them was read.
    if (!in.at_end()) return std::nullopt;
    return record;
}

// The record read holds views into `file`, so a temporary cannot be decoded.
ReadRecord decode(const Bytes&&) = delete;
ReadRecord decode(const Bytes& file) {
    ReadRecord read;
    const std::span<const std::uint8_t> whole(file);
    // Format 1 is tried on the whole file, as halving would cut its single block. A refusal here
    // is not final: if damage turned the version in the first of two copies into 1, the second
    // half can still decode below.
    if (claimed_version(whole, MAGIC) == ONE_COPY_VERSION) {
        if (std::optional<TableRecord> record = decode_block(file, ONE_COPY_VERSION)) {
            read.readable = Readable::yes;
            read.record = std::move(*record);
            return read;
        }
    }
    const std::size_t half = file.size() / 2;
    if (file.size() % 2 == 0) {
        // Two equal copies are both sound or both damaged: one seal tells.
        const bool copies_equal = std::equal(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(half),
                                             whole.begin() + static_cast<std::ptrdiff_t>(half));
        // Either copy's header says its format (one damaged there is refused by its seal).
        const auto copy_version = [&](std::span<const std::uint8_t> copy) {
            const std::uint64_t version = claimed_version(copy, MAGIC);
            return version == SHA512_COPIES_VERSION ? version : TABLE_RECORD_VERSION;
        };
        std::optional<TableRecord> first = decode_block(whole.first(half), copy_version(whole.first(half)));
        std::optional<TableRecord> second =
            copies_equal ? std::nullopt : decode_block(whole.subspan(half), copy_version(whole.subspan(half)));
        // This case has to come before the next one. Equal copies leave `second` empty, which the
        // test below would take for a damaged copy.
        if (copies_equal && first) {
            read.readable = Readable::yes;
            read.record = std::move(*first);
            return read;
        }
        // Two sound copies that differ are what a cut between the two writes of overwrite_record
        // leaves. The first is taken, which is the newer, and no damage is reported. If the cut
        // fell within the first write, its seal fails and the old second copy is used.
        if (first || second) {
            read.readable = Readable::yes;
            read.one_copy_damaged = !first || !second;
            read.record = std::move(first ? *first : *second);
            return read;
        }
    }
    // A format this version does not know may be laid out otherwise: only its
    // header is read, in either copy.
    for (const std::span<const std::uint8_t> block : {whole, whole.subspan(half)}) {
        // Reached only when no block decoded, so a newer version claimed by one damaged copy does
        // not hide a sound one. If both blocks claim a newer format, the number from the second is
        // reported.
        const std::uint64_t version = claimed_version(block, MAGIC);
        if (version > TABLE_RECORD_VERSION) {
            read.readable = Readable::newer_format;
            read.version = version;
        }
    }
    return read;
}

// Gaps are filled: with "-1" and "-3" present the answer is "-2". Whatever stands at a name, of
// any kind, makes it taken. The name is not reserved, so keep_record must still create it
// exclusively.
std::string first_free_kept_record(const std::string& archive_path) {
    for (int number = 1; number <= MOST_KEPT_RECORDS; ++number) {
        const std::string name = kept_record_path(archive_path, number);
        std::error_code error;
        const platform::FileInfo info = platform::info_at(name, false, error);
        if (error) fatal("cannot keep " + shown_name(table_record_path(archive_path)) + " as " + shown_name(name) +
                         ": " + error.message());
        if (info.kind == platform::Kind::missing) return name;
    }
    fatal("cannot keep " + shown_name(table_record_path(archive_path)) + ": " +
          std::to_string(MOST_KEPT_RECORDS) + " kept records stand beside it already; move some away");
}

// The way on from a record that cannot be used, which keeps it.
std::string adopt_advice(const std::string& archive_path) {
    // The name shown is a forecast, since keep_record searches again when it writes. The search
    // can itself end the program, in which case its message is shown in place of this advice.
    return "run with --adopt-tables to take the tables of " + shown_name(archive_path) +
           " as they are as its original ones (the record is kept as " +
           shown_name(first_free_kept_record(archive_path)) + ")";
}

// A window must agree in presence as well as in bytes. It compares `loaded`, so the answer stays
// the same after start_from has changed the other two buffers.
bool tables_equal_record(const GameImage& image, const TableRecord& record) {
    for (std::size_t i = 0; i < image.windows.size(); ++i) {
        const HeldWindow& window = image.windows[i];
        if (window.present != record.windows[i].present) return false;
        if (window.present && !same_bytes(window.loaded, record.windows[i].original)) return false;
    }
    return true;
}

// Sets both `original` and `as_written`, so a table the run does not touch is written as its
// original. `loaded` keeps what the archive held. An absent window ends with both buffers empty.
void start_from(GameImage& image, const TableRecord& record) {
    for (std::size_t i = 0; i < image.windows.size(); ++i) {
        HeldWindow& window = image.windows[i];
        window.original.assign(record.windows[i].original.begin(), record.windows[i].original.end());
        window.as_written = window.original;
    }
}

// A record of the tables as loaded: what a restore keeps of the tables it replaces.
Bytes record_of_loaded_tables(GameImage image) {
    // The image is taken by value, so the caller's buffers are not changed. With all three buffers
    // equal, the kept record gives the same tables as originals and as written ones.
    for (HeldWindow& window : image.windows) window.original = window.as_written = window.loaded;
    return encode_table_record(image);
}

Bytes block_of(const GameImage& image) {
    // Room for the block and for its second copy (encode_table_record), its
    // mark and seal included, so that the buffer is never moved as it grows.
    std::size_t block_size = MAGIC.size() + 8 + 128;
    // 13 is what stands before a window's bytes: offset 8, length 4 and flag 1.
    for (const HeldWindow& window : image.windows) block_size += 13 + window.original.size();
    Bytes out;
    out.reserve(2 * block_size);
    out.assign(MAGIC.begin(), MAGIC.end());
    put_number(out, TABLE_RECORD_VERSION, 4);
    put_number(out, image.windows.size(), 4);
    for (std::size_t i = 0; i < image.windows.size(); ++i) {
        const HeldWindow& window = image.windows[i];
        put_number(out, static_cast<std::uint64_t>(TABLE_DIRECTORY[i].offset), 8);
        put_number(out, static_cast<std::uint64_t>(TABLE_DIRECTORY[i].length), 4);
        put_number(out, window.present ? 1 : 0, 1);
        if (window.present) put_bytes(out, window.original);
    }
    // The mark covers `as_written`, so the run's changes must be complete before the record is
    // encoded; a later change would make the next start see foreign tables. The seal comes last
    // because it covers everything before it.
    put_bytes(out, written_mark(image, &HeldWindow::as_written, TABLE_RECORD_VERSION));
    seal(out, Seal::checksum);
    return out;
}

}  // namespace

std::string table_record_path(const std::string& archive_path) {
    return companion_of_file(archive_path, ".velmora");
}

std::string kept_record_path(const std::string& archive_path, int number) {
    return numbered_companion_of_file(archive_path, ".velmora", number);
}

// Rebuilds the whole name from the number and compares file names, so a file that merely ends in a
// number is turned down. The path returned lies beside the archive, whatever folder `name` gave.
std::string kept_record_path_like(const std::string& archive_path, const std::string& name) {
    const int number = number_ending(name);
    if (number < 1) return "";
    std::string numbered = kept_record_path(archive_path, number);
    return platform::file_name_of(numbered) == platform::file_name_of(name) ? numbered : "";
}

std::optional<Bytes> read_table_record_file(const std::string& archive_path) {
    const std::string path = table_record_path(archive_path);
    return read_own_file(path, LARGEST_RECORD, "; move it away, and start the tool again");
}

// Marks of formats 1 and 2 are compared with this digest, so its input must keep its exact order:
// per window one flag byte, then the bytes if present. Any change would make tables written under
// those formats look foreign.
Digest tables_digest(const GameImage& image, Bytes HeldWindow::*which) {
    Sha512 hash;
    for (const HeldWindow& window : image.windows) {
        sha512_add(hash, std::uint8_t{window.present ? std::uint8_t{1} : std::uint8_t{0}});
        if (window.present) sha512_add(hash, window.*which);
    }
    return sha512_finish(hash);
}

// The checks run from the surest to the least sure: no record, unreadable record, recorded
// originals, tables last written, and then the caller's choice. The image is changed only on the
// paths that return a restore, an adoption or randomized_before.
TableHistory start_from_original_tables(GameImage& image, const TableChoice& choice) {
    const std::string archive = shown_name(image.path);
    const std::string path = table_record_path(image.path);
    const bool adopt = choice.other_tables == OtherTables::adopt;
    const std::string set_aside_now =
        "; the journal of its last save was set aside in this start, so its tables are not taken as its "
        "original ones now: start the tool again";
    const std::optional<Bytes> file = read_table_record_file(image.path);
    if (!file) {
        // Without a record the loaded tables would become the originals for good, which must not
        // happen just after an interrupted save's journal was set aside. A restore goes on to
        // no_record, and the caller must deal with that.
        if (choice.journal_set_aside && choice.other_tables != OtherTables::restore)
            fatal(archive + " has no record of its original tables (" + shown_name(path) + ")" + set_aside_now +
                  " to take them as they are");
        return TableHistory::no_record;
    }

    const ReadRecord read = decode(*file);
    if (read.readable != Readable::yes) {
        // An unreadable record yields only to an adoption, and its raw bytes are kept. A restore
        // ends the program here, having no originals to put back.
        if (adopt && !choice.journal_set_aside) {
            image.record_to_keep = *file;
            return TableHistory::adopted;
        }
        if (read.readable == Readable::newer_format)
            fatal(shown_name(path) + " was written in format " + std::to_string(read.version) +
                  ", which this version of velmora-randomizer cannot read; nothing was changed: use the newer "
                  "version that wrote it, or " + adopt_advice(image.path));
        fatal(shown_name(path) + " is damaged; nothing was changed: copy a backup of the original " + archive +
              " over it if you have one, then " + adopt_advice(image.path));
    }
    if (tables_equal_record(image, read.record)) return TableHistory::original;
    // The mark is made in the record's own format. A format 2 record holds a SHA-512, which could
    // not equal a checksum of the same tables.
    if (same_bytes(written_mark(image, &HeldWindow::loaded, read.record.version), read.record.written)) {
        // The tables are this tool's own: the run starts from the recorded ones.
        start_from(image, read.record);
        return TableHistory::randomized_before;
    }
    switch (choice.other_tables) {
        case OtherTables::restore:
            // No test of journal_set_aside is needed here: the originals come from the record, not
            // from the archive, and the replaced tables are kept.
            image.record_to_keep = record_of_loaded_tables(image);
            start_from(image, read.record);
            return TableHistory::restored_over;
        case OtherTables::adopt:
            if (choice.journal_set_aside)
                fatal(archive + "'s tables differ from the ones this tool recorded in " + shown_name(path) +
                      set_aside_now + " with --adopt-tables");
            image.record_to_keep = *file;
            return TableHistory::adopted;
        case OtherTables::refuse: break;
    }
    fatal(archive + "'s tables differ from the ones this tool recorded in " + shown_name(path) +
          " (another copy of the archive, or another program changed them); nothing was changed: --restore puts "
          "the recorded original tables back and keeps the tables it replaces, --adopt-tables takes the tables "
          "as they are now as the original ones and keeps the record");
}

Bytes encode_table_record(const GameImage& image) {
    Bytes out = block_of(image);
    const std::size_t copy = out.size();
    // The iterators below are taken after this resize, since growing the buffer could move it and
    // leave earlier ones dangling.
    out.resize(2 * copy);
    std::copy_n(out.begin(), copy, out.begin() + static_cast<std::ptrdiff_t>(copy));
    return out;
}

std::optional<Bytes> open_record_to_overwrite(const std::string& archive_path, platform::File& file) {
    std::error_code error;
    file = platform::open_own_file(table_record_path(archive_path), platform::Access::read_write, error);
    // Kind, links and size are asked of the open handle, not of the path, so they describe the
    // very file that will be written over.
    const platform::FileInfo info = file.is_open() ? platform::info_of(file, error) : platform::FileInfo{};
    if (file.is_open() && !error && info.kind == platform::Kind::regular && info.links == 1 &&
        info.size <= LARGEST_RECORD && info.size % 2 == 0) {
        Bytes record(static_cast<std::size_t>(info.size));
        const std::span<const std::uint8_t> whole(record);
        const std::size_t half = record.size() / 2;
        // Differing halves are refused because overwriting the first would then rest on a second
        // copy that may be the damaged one.
        if (platform::read_at(file, 0, record, error) == record.size() && !error &&
            claimed_version(whole, MAGIC) == TABLE_RECORD_VERSION && same_bytes(whole.first(half), whole.subspan(half)))
            return record;
    }
    file = platform::File();
    return std::nullopt;
}

void overwrite_record(platform::File& file, const std::string& archive_path, std::span<const std::uint8_t> record_file) {
    const std::size_t half = record_file.size() / 2;
    std::error_code error;
    // The chain stops at the first failure, so the second copy is not touched until the first is
    // on the disk. For a record of 60,000 bytes, bytes 0 to 29,999 are written and flushed before
    // the rest. Nothing here sets the file's length, hence the need for equal lengths.
    const bool written = platform::write_at(file, 0, record_file.first(half), error) &&
                         platform::flush_data_to_disk(file, error) &&
                         platform::write_at(file, static_cast<std::int64_t>(half), record_file.subspan(half), error) &&
                         platform::flush_data_to_disk(file, error) && platform::close(file, error);
    if (!written) fatal("cannot write " + shown_name(table_record_path(archive_path)) + ": " + error.message());
}

// The same two tests as in start_from_original_tables, but a damaged record or one of a newer
// format gives false instead of ending the program.
bool record_knows_tables(const Bytes& record_file, const GameImage& image) {
    const ReadRecord read = decode(record_file);
    return read.readable == Readable::yes &&
           (tables_equal_record(image, read.record) ||
            same_bytes(written_mark(image, &HeldWindow::loaded, read.record.version), read.record.written));
}

bool repair_table_record(const std::string& archive_path) {
    const std::optional<Bytes> file = read_table_record_file(archive_path);
    if (!file) return false;
    const ReadRecord read = decode(*file);
    if (read.readable != Readable::yes || !read.one_copy_damaged) return false;
    // The sound copy, twice.
    const std::span<const std::uint8_t> whole(*file);
    const std::size_t half = file->size() / 2;
    // decode does not say which half was sound, so the first is tried again in the version that
    // was read. The bytes are copied as they stand, so a format 2 record stays in format 2.
    const bool first_sound =
        decode_block(whole.first(half), read.record.version).has_value();
    Bytes repaired;
    put_bytes(repaired, first_sound ? whole.first(half) : whole.subspan(half));
    put_bytes(repaired, first_sound ? whole.first(half) : whole.subspan(half));
    NewFile record = prepare_new_file(table_record_path(archive_path), repaired);
    commit_new_file(record);
    return true;
}

std::string keep_record(const std::string& archive_path, const Bytes& record_file) {
    const std::string failed = "cannot keep " + shown_name(table_record_path(archive_path)) + ": ";
    // Created only if new: a name taken since it was found free is passed by.
    for (int attempt = 0; attempt < MOST_KEPT_RECORDS; ++attempt) {
        const std::string name = first_free_kept_record(archive_path);
        std::error_code error;
        platform::File file = platform::create_new(name, error);
        if (!file.is_open()) {
            // Another process took the name between the search and the creation; the next round
            // searches again. Other errors end the program at once.
            if (error == std::errc::file_exists) continue;
            fatal(failed + shown_name(name) + ": " + error.message());
        }
        // The folder is flushed too, because a new file's name can be lost in a power cut even
        // when its contents are on the disk.
        const bool written = platform::write_at(file, 0, record_file, error) &&
                             platform::flush_to_disk(file, error) && platform::close(file, error) &&
                             platform::flush_folder_of(name, error);
        if (!written) {
            // A half-written file is removed so that it does not pass for a kept record or use up
            // a number. The cleanup has its own error code, which leaves the first failure as the
            // one reported.
            const std::string reason = error.message();
            std::error_code ignored;
            platform::close(file, ignored);
            platform::remove_file(name, ignored);
            fatal(failed + shown_name(name) + ": " + reason);
        }
        return name;
    }
    fatal(failed + "every name for it was taken");
}
