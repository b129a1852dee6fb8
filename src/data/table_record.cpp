/*
 * Reads and writes the record that lets a run over already randomized tables begin from the
 * original ones. start_from_original_tables compares the loaded image with the record, first by
 * the tables themselves and then by digest, and puts the original tables into the image when the
 * digest matches. encode_table_record builds the next record from the image after the run has
 * changed it. Both go through tables_digest, so the tables a save wrote are recognised at the next
 * load.
 */
#include "data/table_record.h"

#include <algorithm>
#include <string_view>

#include "data/companions.h"
#include "data/fatal.h"
#include "data/new_file.h"
#include "data/table_directory.h"

namespace {

constexpr std::string_view MAGIC{"VLMRREC\0", 8};
// The tables are about 30 KB; anything much larger is not a record.
constexpr std::int64_t LARGEST_RECORD = 4 << 20;

struct RecordedWindow {
    bool present = false;
    Bytes original;
};

struct TableRecord {
    std::vector<RecordedWindow> windows;  // in directory order
    Digest written{};
};

// The advice every refused record ends with.
std::string advice(const std::string& path, const std::string& archive_path);

[[noreturn]] void refuse(const std::string& path, const std::string& archive_path,
                         const std::string& why) {
    fatal(shown_name(path) + " " + why + advice(path, archive_path));
}

std::string advice(const std::string& path, const std::string& archive_path) {
    return "; restore " + shown_name(archive_path) + " from its backup, or move " + shown_name(path) +
           " away to take the archive's tables as they are now as its original ones";
}

std::optional<TableRecord> read_table_record(const std::string& archive_path) {
    const std::string path = table_record_path(archive_path);
    const std::optional<Bytes> file = read_table_record_file(archive_path);
    if (!file) return std::nullopt;

    FileReader in(*file);
    const auto magic = in.bytes(MAGIC.size());
    if (in.damaged || !std::equal(magic.begin(), magic.end(), MAGIC.begin()))
        refuse(path, archive_path, "is damaged");
    const auto version = in.number(4);
    // A reader that is already damaged skips this check, so a record cut short is reported as
    // damaged and not as one in another format.
    if (!in.damaged && version != TABLE_RECORD_VERSION)
        refuse(path, archive_path,
               "was written in format " + std::to_string(version) +
                   ", which this version of velmora-randomizer cannot read");

    TableRecord record;
    // With another count the loop does not run and the record is refused below;
    // tables_equal_record relies on this, as it indexes the windows without a bounds check.
    const bool same_directory = in.number(4) == TABLE_DIRECTORY.size();
    for (std::size_t i = 0; same_directory && i < TABLE_DIRECTORY.size() && !in.damaged; ++i) {
        const auto offset = in.number(8);
        const auto length = in.number(4);
        RecordedWindow window;
        window.present = in.number(1) == 1;
        if (offset != static_cast<std::uint64_t>(TABLE_DIRECTORY[i].offset) ||
            length != static_cast<std::uint64_t>(TABLE_DIRECTORY[i].length))
            in.damaged = true;
        if (window.present) {
            const auto bytes = in.bytes(length);
            window.original.assign(bytes.begin(), bytes.end());
        }
        record.windows.push_back(std::move(window));
    }
    const auto written = in.bytes(record.written.size());
    if (!same_directory || !in.at_end()) refuse(path, archive_path, "is damaged");
    std::copy(written.begin(), written.end(), record.written.begin());
    return record;
}

bool tables_equal_record(const GameImage& image, const TableRecord& record) {
    for (std::size_t i = 0; i < image.windows.size(); ++i) {
        const HeldWindow& window = image.windows[i];
        if (window.present != record.windows[i].present) return false;
        if (window.present && window.loaded != record.windows[i].original) return false;
    }
    return true;
}

}  // namespace

std::string table_record_path(const std::string& archive_path) {
    return companion_of_file(archive_path, ".velmora");
}

std::optional<Bytes> read_table_record_file(const std::string& archive_path) {
    const std::string path = table_record_path(archive_path);
    return read_own_file(path, LARGEST_RECORD, advice(path, archive_path));
}

Digest tables_digest(const GameImage& image, Bytes HeldWindow::*which) {
    Bytes tables;
    for (const HeldWindow& window : image.windows) {
        // The flag byte makes a missing window count in the digest, so tables that lack a window
        // do not pass for tables that have it.
        tables.push_back(window.present ? 1 : 0);
        if (window.present) put_bytes(tables, window.*which);
    }
    return digest_of(tables);
}

TableHistory start_from_original_tables(GameImage& image) {
    const std::optional<TableRecord> record = read_table_record(image.path);
    if (!record) return TableHistory::no_record;
    // Tested before the digest, so tables that a save left unchanged count as original.
    if (tables_equal_record(image, *record)) return TableHistory::original;
    if (tables_digest(image, &HeldWindow::loaded) != record->written) return TableHistory::replaced;
    // The tables are this tool's own: the run starts from the recorded ones.
    for (std::size_t i = 0; i < image.windows.size(); ++i) {
        HeldWindow& window = image.windows[i];
        // loaded keeps the bytes found in the file, which the save compares with the disk and with
        // the new tables; original and bytes both go back to the recorded ones.
        window.original = record->windows[i].original;
        window.bytes = window.original;
    }
    return TableHistory::randomized_before;
}

Bytes encode_table_record(const GameImage& image) {
    Bytes out(MAGIC.begin(), MAGIC.end());
    put_number(out, TABLE_RECORD_VERSION, 4);
    put_number(out, image.windows.size(), 4);
    // Entry i of the directory describes window i, so the image must hold its windows in directory
    // order, each present one exactly as long as its entry says, because the reader takes that
    // many bytes.
    for (std::size_t i = 0; i < image.windows.size(); ++i) {
        const HeldWindow& window = image.windows[i];
        put_number(out, static_cast<std::uint64_t>(TABLE_DIRECTORY[i].offset), 8);
        put_number(out, static_cast<std::uint64_t>(TABLE_DIRECTORY[i].length), 4);
        put_number(out, window.present ? 1 : 0, 1);
        if (window.present) put_bytes(out, window.original);
    }
    // The windows above are the original tables, but the digest is of those the run leaves, which
    // the next load will find. With all 18 windows present the record has 16 + 18 * 13 + 27002 +
    // 64 = 27316 bytes before the seal.
    put_bytes(out, tables_digest(image, &HeldWindow::bytes));
    seal(out);
    return out;
}
