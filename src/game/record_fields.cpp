#include "game/record_fields.h"

#include "game/codecs.h"
#include "game/table_directory.h"

namespace {

Bytes encode(Codec codec, std::int64_t value) {
    switch (codec) {
        case Codec::u8: return encode_u8(value);
        case Codec::i16: return encode_i16(value);
        case Codec::u16: return encode_u16(value);
        case Codec::i32: return encode_i32(value);
    }
    return {};
}

std::int64_t decode(Codec codec, std::span<const std::uint8_t> bytes) {
    switch (codec) {
        case Codec::u8: return decode_u8(bytes);
        case Codec::i16: return decode_i16(bytes);
        case Codec::u16: return decode_u16(bytes);
        case Codec::i32: return decode_i32(bytes);
    }
    return 0;
}

}  // namespace

TableScan take_table(const GameImage& image, std::int64_t table_offset) {
    return TableScan{table_offset,
                     read_bytes(image, table_offset, table_window_length(table_offset))};
}

std::vector<Match> find_records(const TableScan& table, std::string_view pattern_text) {
    return scan(prepare_pattern(pattern_text), table.window);
}

Field read_field(const TableScan& table, const Match& match, int group, Codec codec) {
    const std::int64_t value = decode(codec, group_bytes(match, table.window, group));
    return Field{table.offset + match.groups[static_cast<std::size_t>(group)].start, value, value};
}

std::string read_text(const TableScan& table, const Match& match, int group) {
    const auto bytes = group_bytes(match, table.window, group);
    return std::string(bytes.begin(), bytes.end());
}

void write_field(GameImage& image, const Field& field, Codec codec) {
    write_bytes(image, field.at, encode(codec, field.value));
}
