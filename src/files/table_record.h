// The table record, "<archive>.velmora" beside the archive: the archive's
// original table windows as the tool first found them, and a digest of the
// tables as its last save wrote them. With it every run starts again from the
// original tables, so a re-roll over an already randomized archive gives what
// the same seed gives on the original, and a backup is never a randomized
// copy. The original tables of a game version cannot be had again from the
// archive once it is randomized, so no run replaces a record without keeping
// it: a record that gives way is kept as "<archive>.velmora-1" ("-2", ...).
//
// The file, format 3: two equal copies of one block, so that a copy damaged
// on the disk is repaired from the other. The block: "VLMRREC\0", the 32-bit
// format version, the window count, then per window its offset, length, a
// present flag and (when present) its original bytes, then the 16-byte
// checksum of the written tables, sealed by the checksum of all that.
// Format 2, of earlier versions, is the same with the SHA-512 in place of
// both checksums, and format 1 one such block; both are still read (and
// re-rolled from). Every save writes it: over the record there, in place and
// one copy at a time, when it keeps its length and the save's journal holds
// it as it was; else whole, through a temporary that takes its name.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "files/file_format.h"
#include "game/game_image.h"
#include "platform/platform.h"

inline constexpr std::uint32_t TABLE_RECORD_VERSION = 3;

// Beside the archive's file: through a link, beside the file it leads to.
std::string table_record_path(const std::string& archive_path);

// "<archive>.velmora-<number>", beside the record, shortened as its name is.
std::string kept_record_path(const std::string& archive_path, int number);

// kept_record_path with the number that ends the file name of `name`, or ""
// when that is not the file name of `name`.
std::string kept_record_path_like(const std::string& archive_path, const std::string& name);

// The record's bytes as they are, or nothing when there is none. A record
// that is not a regular file, or far too large, ends the program.
std::optional<Bytes> read_table_record_file(const std::string& archive_path);

// The digest of the image's tables as `which` holds them: &HeldWindow::loaded
// for the file as loaded, &HeldWindow::original, or &HeldWindow::as_written for the
// tables as the run leaves them.
Digest tables_digest(const GameImage& image, Bytes HeldWindow::*which);

// What a run does with tables that are neither the recorded original ones nor
// what the record's save wrote: another copy of the archive put back, or
// another program's change. The record's originals are still the game's, so
// such tables are never taken for them unasked.
enum class OtherTables {
    refuse,   // stop, naming the two ways on
    restore,  // --restore: the recorded originals back; the tables there now are kept in a record of their own
    adopt,    // --adopt-tables: the tables as they are become the originals; the old record is kept
};

struct TableChoice {
    OtherTables other_tables = OtherTables::refuse;
    // This start set the journal of an interrupted save aside: the archive is
    // not what that save left, so nothing is taken for the original tables.
    bool journal_set_aside = false;
};

// How the archive's tables relate to its record.
enum class TableHistory {
    no_record,          // never saved by this tool: the tables are taken as the original ones
    original,           // the tables are the recorded original ones
    randomized_before,  // the tables are what the last save wrote
    restored_over,      // other tables, which a restore replaces with the recorded ones
    adopted,            // other tables, or an unreadable record, and the tables taken as they are
};

// Reads the archive's record and makes its original tables the ones the run
// starts from. Other tables, a damaged record or one of a newer format stop
// the program unless `choice` says what to do; the record that gives way, or
// the tables a restore replaces, go into image.record_to_keep.
TableHistory start_from_original_tables(GameImage& image, const TableChoice& choice);

// The record a save leaves: the run's original tables, and the digest of
// the tables it writes.
Bytes encode_table_record(const GameImage& image);

// The record beside the archive, opened to be written over in place and read
// through that handle; nothing, and `file` closed, where it may not be: unless
// it is a regular file with one name (a hard link would carry the change to a
// record of another archive) holding two equal copies in this version's
// format. read_table_record_file then reads it, or says what is wrong.
std::optional<Bytes> open_record_to_overwrite(const std::string& archive_path, platform::File& file);

// Writes `record_file` (as long as the record it replaces) over the record
// opened by open_record_to_overwrite, one copy at a time, each on the disk
// before the next is written: a cut leaves at least one copy whole, old or
// new. Ends the program when a write fails.
void overwrite_record(platform::File& file, const std::string& archive_path, std::span<const std::uint8_t> record_file);

// Whether `record_file` (a record's bytes) knows the image's tables as loaded:
// as its original tables or as the tables its save wrote.
bool record_knows_tables(const Bytes& record_file, const GameImage& image);

// Rewrites the record whole when one of its two copies is damaged; true when
// it did.
bool repair_table_record(const std::string& archive_path);

// Writes `record_file` as the first free kept record of the archive, as a new
// file, durably; its name.
std::string keep_record(const std::string& archive_path, const Bytes& record_file);
