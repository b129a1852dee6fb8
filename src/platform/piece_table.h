// A file of the browser's in-memory folder as a piece table: stretches of
// zeros, of a file the page's worker handed in, or of bytes the run wrote,
// covering the file without a gap. A write lies over what was there, so a run
// on a large archive keeps only what it wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace platform {

struct Piece {
    std::int64_t length = 0;
    int handed = -1;  // the worker's File, or -1
    std::int64_t handed_offset = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> data;  // what the run wrote, or null
    std::size_t data_offset = 0;
};

struct PieceTable {
    std::map<std::int64_t, Piece> pieces;  // by start
    std::int64_t size = 0;
};

// Cuts the file to `size`, or extends it with zeros.
void set_size(PieceTable& table, std::int64_t size);

// Puts `piece` at `offset`, over whatever was there (zeros fill a gap).
void place(PieceTable& table, std::int64_t offset, const Piece& piece);

// Reads a handed file's bytes: (handed, offset, into) gives whether all came.
using ReadHanded = std::function<bool(int handed, std::int64_t offset, std::span<std::uint8_t> into)>;

// Reads the bytes at `offset` (fewer at the end of the file) into `bytes`;
// `read_failed` is set when a handed file could not be read, and the count is
// then of the bytes read before it.
std::size_t read_pieces(const PieceTable& table, std::int64_t offset, std::span<std::uint8_t> bytes,
                        const ReadHanded& read_handed, bool& read_failed);

}  // namespace platform
