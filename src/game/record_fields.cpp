/*
 * Caches one scan per table in `TableScans` and turns the capture groups of its matches into
 * values that can be changed and stored. Reads come from the scan's window, while writes go to the
 * image by absolute position, so a `Field` carries all that a write needs besides its codec.
 */
#include "game/record_fields.h"

#include <string>

#include "base/fatal.h"

const TableScan& scanned_table(TableScans& scans, const GameImage& image, std::int64_t table_offset,
                               std::string_view pattern_text) {
    std::size_t index = 0;
    while (index < TABLE_DIRECTORY.size() && TABLE_DIRECTORY[index].offset != table_offset) ++index;
    // One index serves the directory, the image's windows and the scans, so the window's own
    // offset must agree too.
    if (index == TABLE_DIRECTORY.size() || index >= image.windows.size() ||
        image.windows[index].offset != table_offset)
        fatal("no game table starts at byte " + std::to_string(table_offset));
    std::optional<TableScan>& scan = scans.tables[index];
    if (scan) {
        if (scan->pattern != pattern_text)
            fatal("the " + std::string(TABLE_DIRECTORY[index].name) + " table scanned with two patterns");
        return *scan;
    }
    const HeldWindow& held = image.windows[index];
    // read_bytes ends the run here, naming the table and the length it needs.
    if (!held.present) (void)read_bytes(image, table_offset, TABLE_DIRECTORY[index].length);
    // Only a view of the pattern is kept for the comparison on later calls, so the caller's text
    // must outlive the scans.
    scan.emplace(TableScan{table_offset, held.original, pattern_text, {}});
    scan_into(prepare_pattern(pattern_text), scan->window, scan->records);
    return *scan;
}

Field read_field(const TableScan& table, MatchGroups match, int group, Codec codec) {
    const std::int64_t value = decode(codec, group_bytes(match, table.window, group));
    // Group starts count from the window: a table at 1000 with a group at 12 gives 1012.
    return Field{table.offset + match[static_cast<std::size_t>(group)].start, value, value};
}

std::string_view read_text(const TableScan& table, MatchGroups match, int group) {
    const auto bytes = group_bytes(match, table.window, group);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void write_field(GameImage& image, const Field& field, Codec codec) {
    const FieldBytes bytes = encode(codec, field.value);
    write_bytes(image, field.at, bytes.bytes.data(), bytes.size);
}
