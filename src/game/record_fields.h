// Reading and writing the fields of a record that a pattern found in a table
// window. Every randomizer handles a match the same way: take each field from
// its capture group with its codec, draw new values, write every field back at
// the table offset plus the group start, and log the old and new values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "game/codecs.h"
#include "game/game_image.h"
#include "game/pattern.h"
#include "game/table_directory.h"

// A table window as the run's original tables hold it, and the records its
// pattern finds there. Writes go to the image's written bytes, never to
// these, so the scan keeps seeing the tables as the run found them.
struct TableScan {
    std::int64_t offset = 0;
    std::span<const std::uint8_t> window;
    std::string_view pattern;
    Matches records;
};

// The run's scans, one per table window, each made when it is first asked
// for: the names and the table's randomizer read the same matches.
struct TableScans {
    std::array<std::optional<TableScan>, TABLE_DIRECTORY.size()> tables;
};

// The scan of the table at `table_offset` with `pattern_text`. A window that
// the archive is too short for is fatal, and so is a second pattern for one
// table (a programming error).
const TableScan& scanned_table(TableScans& scans, const GameImage& image, std::int64_t table_offset,
                               std::string_view pattern_text);

// One field of a record: its absolute position, the value read and the new
// value, which starts as the value read.
struct Field {
    std::int64_t at = 0;
    std::int64_t old_value = 0;
    std::int64_t value = 0;
};

Field read_field(const TableScan& table, MatchGroups match, int group, Codec codec);

// The bytes of a group as text, one character per byte (names); it lives as
// long as the image's windows.
std::string_view read_text(const TableScan& table, MatchGroups match, int group);

void write_field(GameImage& image, const Field& field, Codec codec);
