// An archive past 4 GiB, end to end: its offsets and its length keep their 64
// bits on every platform, 32-bit WebAssembly included, where a size_t has 32.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "archive_maker.h"
#include "game/table_directory.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t ARCHIVE_SEED = 13;
constexpr std::int64_t LARGE_SIZE = (std::int64_t{1} << 32) + (5 << 20);

// Bytes where a 32-bit offset goes wrong: one whose low half reads as a
// negative number, one past 2^32, and the archive's last ones.
const std::pair<std::int64_t, std::string> MARKS[] = {
    {(std::int64_t{3} << 30) + 7, "past 3 GiB"},
    {(std::int64_t{1} << 32) + 4099, "past 4 GiB"},
    {LARGE_SIZE - 8, "the end."},
};

// A sparse archive of LARGE_SIZE bytes with the marks written into it.
void make_large_archive(const fs::path& path) {
    archive_maker::make_archive(path.string(), ARCHIVE_SEED, LARGE_SIZE);
    std::fstream stream(path, std::ios::in | std::ios::out | std::ios::binary);
    for (const auto& [at, text] : MARKS) {
        stream.seekp(at);
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
}

std::string bytes_at(const fs::path& file, std::int64_t at, std::size_t count) {
    std::ifstream stream(file, std::ios::binary);
    stream.seekg(at);
    std::string bytes(count, '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes;
}

// From the lowest table window to the end of the last.
std::string tables_of(const fs::path& archive) {
    return bytes_at(archive, LOOT_SPACE_TABLE, static_cast<std::size_t>(ARCHIVE_END_OF_TABLES - LOOT_SPACE_TABLE));
}

test::Answers every_area(const std::string& seed, const std::string& backup) {
    test::Answers a = test::every_area(seed);
    a.backup = backup;
    return a;
}

// A pass with a backup, then a re-roll: what the same passes give on an
// archive that ends with its tables, and a backup of the whole archive, each
// mark at its place and none where its offset cut to 32 bits would put it.
TEST(LargeArchiveTest, AnArchivePast4GiBIsBackedUpWholeAndReRolledAsASmallOneIs) {
    test::TempDir small, large;
    archive_maker::make_archive((small / "GAME.PAC").string(), ARCHIVE_SEED);
    make_large_archive(large / "GAME.PAC");
    const std::string script =
        test::answer_script(every_area("first", "1")) + test::answer_script(every_area("again", "0"));

    const auto on_small = test::run_tool(small.path, script);
    const auto on_large = test::run_tool(large.path, script);
    EXPECT_EQ(on_large.err, "error: end of input\n");
    EXPECT_EQ(on_large.out, on_small.out);
    EXPECT_EQ(tables_of(large / "GAME.PAC"), tables_of(small / "GAME.PAC"));
    for (const std::string log : {"VelmoraWii_first.txt", "VelmoraWii_again.txt"})
        EXPECT_EQ(test::read_file(large / log), test::read_file(small / log)) << log;
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(large / "GAME.PAC")), LARGE_SIZE);

    const fs::path backup = large / "GAME.PAC.backup";
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(backup)), LARGE_SIZE);
    EXPECT_EQ(tables_of(backup), tables_of(small / "GAME.PAC.backup"));
    for (const auto& [at, text] : MARKS) {
        EXPECT_EQ(bytes_at(large / "GAME.PAC", at, text.size()), text) << at;
        EXPECT_EQ(bytes_at(backup, at, text.size()), text) << at;
        const std::int64_t cut = at & 0xFFFFFFFF;
        if (cut != at) {
            EXPECT_EQ(bytes_at(backup, cut, text.size()), std::string(text.size(), '\0')) << at;
        }
    }
}

}  // namespace
