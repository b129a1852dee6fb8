// Synthetic GAME.PAC archives for the demo, the tests and the benchmarks.
//
// Nothing here comes from the game: the records are made up (invented names,
// plausible values) in the byte shapes the tool's record patterns look for, so
// a run over such an archive exercises every area. Everything is deterministic
// from the seed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/game_image.h"
#include "game/table_directory.h"

namespace archive_maker {

// The bytes the maker puts into one table window (exactly table.length bytes).
Bytes synthetic_table(const TableWindow& table, std::uint32_t seed);

// Writes an archive of `size` bytes (at least ARCHIVE_END_OF_TABLES) at `path`:
// every table window filled by synthetic_table, everything else zero. When
// `dense` is false the file is sparse: only the table windows take disk space.
// When it is true every byte outside the tables is written too, with
// pseudo-random filler, so the file is real data on disk.
void make_archive(const std::string& path, std::uint32_t seed,
                  std::int64_t size = ARCHIVE_END_OF_TABLES, bool dense = false);

// Writes a sparse archive of `size` bytes that is zero except for the given
// byte strings at the given absolute offsets (for hand-placed test records).
void write_sparse_archive(const std::string& path, std::int64_t size,
                          const std::vector<std::pair<std::int64_t, Bytes>>& placed);

}  // namespace archive_maker
