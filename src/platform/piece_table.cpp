/*
 * Holds a file as pieces keyed by their start, so laying new bytes over old ones changes map
 * entries and copies nothing. Both edits first cut the pieces at the edges they need, so that they
 * can then erase whole pieces only. Reading relies on what the edits keep up: the pieces cover 0
 * to size without a gap.
 */
#include "platform/piece_table.h"

#include <algorithm>
#include <iterator>

namespace platform {

namespace {

// Splits the piece that holds `at` so that a piece starts there.
void split_at(PieceTable& table, std::int64_t at) {
    if (at >= table.size || table.pieces.count(at)) return;
    // The first piece starting past `at` follows the one that holds it. There is one before it
    // because `at` lies inside the file.
    auto holding = std::prev(table.pieces.upper_bound(at));
    Piece tail = holding->second;
    const std::int64_t cut = at - holding->first;
    holding->second.length = cut;
    tail.length -= cut;
    // The tail must skip the bytes the head keeps. A handed piece of length 10 cut at 4 leaves a
    // head of 4 and a tail of 6 whose handed offset is 4 higher.
    if (tail.handed >= 0) tail.handed_offset += cut;
    if (tail.data) tail.data_offset += static_cast<std::size_t>(cut);
    table.pieces.emplace(at, tail);
}

}  // namespace

void set_size(PieceTable& table, std::int64_t size) {
    if (size < table.size) {
        split_at(table, size);
        table.pieces.erase(table.pieces.lower_bound(size), table.pieces.end());
    } else if (size > table.size) {
        table.pieces.emplace(table.size, Piece{size - table.size, -1, 0, nullptr, 0});
    }
    table.size = size;
}

void place(PieceTable& table, std::int64_t offset, const Piece& piece) {
    if (offset > table.size) set_size(table, offset);
    const std::int64_t end = offset + piece.length;
    split_at(table, offset);
    // Does nothing when the piece reaches or passes the file's end. In a one-piece file of 10,
    // placing 4 bytes at 3 cuts at 3 and 7, and only the piece at 3 is replaced.
    split_at(table, end);
    table.pieces.erase(table.pieces.lower_bound(offset), table.pieces.lower_bound(end));
    table.pieces.emplace(offset, piece);
    table.size = std::max(table.size, end);
}

std::size_t read_pieces(const PieceTable& table, std::int64_t offset, std::span<std::uint8_t> bytes,
                        const ReadHanded& read_handed, bool& read_failed) {
    read_failed = false;
    const std::int64_t end = std::min(table.size, offset + static_cast<std::int64_t>(bytes.size()));
    std::int64_t at = offset;
    while (at < end) {
        const auto holding = std::prev(table.pieces.upper_bound(at));
        const Piece& piece = holding->second;
        const std::int64_t into = at - holding->first;
        const auto count = static_cast<std::size_t>(std::min(piece.length - into, end - at));
        const std::span<std::uint8_t> out = bytes.subspan(static_cast<std::size_t>(at - offset), count);
        if (piece.data) {
            std::copy_n(piece.data->data() + piece.data_offset + static_cast<std::size_t>(into), count, out.data());
        } else if (piece.handed >= 0) {
            if (!read_handed(piece.handed, piece.handed_offset + into, out)) {
                read_failed = true;
                return static_cast<std::size_t>(at - offset);
            }
        } else {
            std::fill(out.begin(), out.end(), std::uint8_t{0});
        }
        at += static_cast<std::int64_t>(count);
    }
    // An offset past the end reads nothing, so the negative difference becomes 0.
    return static_cast<std::size_t>(std::max<std::int64_t>(0, end - offset));
}

}  // namespace platform
