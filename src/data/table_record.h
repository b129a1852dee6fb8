// The table record, "<archive>.velmora" beside the archive: the archive's
// original table windows as the tool first found them, and a digest of the
// tables as its last save wrote them. With it every run starts again from the
// original tables, so a re-roll over an already randomized archive gives what
// the same seed gives on the original, and a backup is never a randomized
// copy.
//
// The file: "VLMRREC\0", a 32-bit format version, the window count, then per
// window its offset, length, a present flag and (when present) its original
// bytes, then the 64-byte digest of the written tables, sealed by the SHA-512
// of all that. Replaced whole, through a temporary, by every save.
#pragma once

#include <optional>
#include <string>

#include "data/file_format.h"
#include "data/game_image.h"

inline constexpr std::uint32_t TABLE_RECORD_VERSION = 1;

// Beside the archive's file: through a link, beside the file it leads to.
std::string table_record_path(const std::string& archive_path);

// The record's bytes as they are, or nothing when there is none. A record
// that is not a regular file, or far too large, ends the program.
std::optional<Bytes> read_table_record_file(const std::string& archive_path);

// The digest of the image's tables as `which` holds them: &HeldWindow::loaded
// for the file as loaded, &HeldWindow::original, or &HeldWindow::bytes for the
// tables as the run leaves them.
Digest tables_digest(const GameImage& image, Bytes HeldWindow::*which);

// How the archive's tables relate to its record.
enum class TableHistory {
    no_record,          // never saved by this tool, or the record was moved away
    original,           // the tables are the recorded original ones
    randomized_before,  // the tables are what the last save wrote
    replaced,           // neither: another copy or program put other tables there
};

// Reads the archive's record and makes its original tables the ones the run
// starts from when the archive holds what the last save wrote. A record that
// cannot be read, is damaged or has an unknown version ends the program.
TableHistory start_from_original_tables(GameImage& image);

// The record a save leaves: the run's original tables, and the digest of
// the tables it writes.
Bytes encode_table_record(const GameImage& image);
