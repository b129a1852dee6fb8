// Reading and writing the fields of a record that a pattern found in a table
// window. Every randomizer handles a match the same way: take each field from
// its capture group with its codec, draw new values, write every field back at
// the table offset plus the group start, and log the old and new values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/game_image.h"
#include "game/pattern.h"

enum class Codec { u8, i16, u16, i32 };

// A table window, copied from the game image when its scan begins; writes go
// to the image, so the scan keeps seeing the bytes as they were.
struct TableScan {
    std::int64_t offset = 0;
    Bytes window;
};

TableScan take_table(const GameImage& image, std::int64_t table_offset);

// The matches of `pattern_text` in the table's window, in scan order.
std::vector<Match> find_records(const TableScan& table, std::string_view pattern_text);

// One field of a record: its absolute position, the value read and the new
// value, which starts as the value read.
struct Field {
    std::int64_t at = 0;
    std::int64_t old_value = 0;
    std::int64_t value = 0;
};

Field read_field(const TableScan& table, const Match& match, int group, Codec codec);

// The bytes of a group as text, one character per byte (names).
std::string read_text(const TableScan& table, const Match& match, int group);

void write_field(GameImage& image, const Field& field, Codec codec);
