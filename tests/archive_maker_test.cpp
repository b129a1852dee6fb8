// The synthetic archive maker: its tables are read by the tool's own record
// patterns exactly as the records were laid out, and its archives hold those
// tables at their offsets.
#include "archive_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/codecs.h"
#include "game/pattern.h"
#include "randomizers/classes.h"
#include "randomizers/consumables.h"
#include "randomizers/drops.h"
#include "randomizers/equipment.h"
#include "randomizers/magic.h"
#include "randomizers/monsters.h"
#include "randomizers/shops.h"
#include "test_support.h"

namespace {

using archive_maker::synthetic_table;

// 4000000000 lies above the highest signed 32-bit value, so the upper half of the unsigned range
// is tried too.
constexpr std::uint32_t SEEDS[] = {1, 2, 77, 4000000000U};

// Looks a window up by its offset, so the directory's order does not matter here. An unknown
// offset throws, which fails the test at once. The reference points into the directory itself.
const TableWindow& table_at(std::int64_t offset) {
    for (const TableWindow& table : TABLE_DIRECTORY)
        if (table.offset == offset) return table;
    throw std::logic_error("no table at " + std::to_string(offset));
}

// A field's value, little-endian, signed for two and four bytes.
std::int64_t value_of(std::span<const std::uint8_t> bytes) {
    // One byte is unsigned, so FF gives 255, while FF FF gives -1. Lengths other than one and two
    // are decoded as four bytes, so pass no other group here.
    if (bytes.size() == 1) return decode_u8(bytes);
    if (bytes.size() == 2) return decode_i16(bytes);
    return decode_i32(bytes);
}

// A capture group of the record pattern and the lowest and highest value it may hold, both ends
// included.
struct FieldRange {
    int group;
    std::int64_t low;
    std::int64_t high;
};

// What one table must yield when its pattern scans it. The record count is a lower bound, not an
// exact number.
struct TableCase {
    std::int64_t offset;
    std::string_view pattern;
    std::size_t min_records;
    int first_id;  // group 2 numbers the records from here on; -1 where it holds no such id
    std::vector<FieldRange> fields;
};

// One row for each table of the directory, found by offset, so the rows may stand in any order. An
// empty field list leaves that table with the count, coverage and, where given, id checks.
const std::vector<TableCase> TABLE_CASES = {
    {WEAPON_TABLE, WEAPON_PATTERN, 50, 1, {{8, 10, 50000}, {9, 1, 300}, {13, 0, 20}}},
    {SHIELD_TABLE, SHIELD_PATTERN, 30, 1, {{10, 10, 50000}, {11, 1, 300}, {15, 0, 50}}},
    {ACCESSORY_TABLE, ACCESSORY_PATTERN, 25, 1, {{8, 10, 50000}, {13, 0, 30}}},
    {OFFENSE_MAGIC_TABLE, OFFENSE_MAGIC_PATTERN, 15, 1, {{7, 10, 50000}, {8, 50, 500}}},
    {DEFENSE_MAGIC_TABLE, DEFENSE_MAGIC_PATTERN, 12, 1, {{7, 10, 50000}, {8, 1, 90}}},
    {FIELD_MAGIC_TABLE, FIELD_MAGIC_PATTERN, 25, 1, {{7, 10, 50000}, {8, 10, 200}}},
    {CLASS_BASE_STATS_TABLE, CLASS_BASE_PATTERN, 22, -1, {{4, 1, 15}, {7, 1, 15}}},
    {CLASS_LEVELUP_TABLE, CLASS_LEVELUP_PATTERN, 22, -1, {{4, 0, 7}, {8, 1, 10}}},
    {CLASS_SALARY_TABLE, CLASS_SALARY_PATTERN, 22, -1, {{5, 10, 500}, {6, 50, 1000}}},
    {CLASS_CAPACITY_TABLE, CLASS_CAPACITY_PATTERN, 22, -1, {{4, 4, 12}, {5, 4, 12}}},
    {MONSTER_TABLE,
     MONSTER_PATTERN,
     100,
     0,
     {{7, 10, 3001}, {13, 1, 5000}, {14, 0, 3000}}},
    {WEAPON_SHOP_TABLE, WEAPON_SHOP_PATTERN, 5, -1, {}},
    {ITEM_SHOP_TABLE, ITEM_SHOP_PATTERN, 7, -1, {}},
    {MAGIC_SHOP_TABLE, MAGIC_SHOP_PATTERN, 9, -1, {}},
    {LOOT_SPACE_TABLE, LOOT_SPACE_PATTERN, 100, -1, {}},
    {MONSTER_DROP_TABLE, MONSTER_DROP_PATTERN, 90, 0, {}},
    {CONSUMABLE_TABLE, CONSUMABLE_PATTERN, 50, 1, {{7, 10, 50000}}},
    {GIFT_TABLE, GIFT_PATTERN, 60, 71, {{7, 10, 50000}, {8, 50, 100000}}},
};

// The matches hold positions, not bytes: reading a group needs the same window again, so callers
// keep it alive beside them.
std::vector<Match> records(std::string_view pattern, const Bytes& window) {
    return scan(prepare_pattern(pattern), window);
}

// The archive tests below rest on this: they make a table a second time from the seed and compare
// it with the bytes in the file.
TEST(ArchiveMaker, TablesDependOnlyOnTheSeed) {
    for (const TableWindow& table : TABLE_DIRECTORY) {
        const Bytes first = synthetic_table(table, 9);
        EXPECT_EQ(static_cast<std::int64_t>(first.size()), table.length) << table.name;
        EXPECT_EQ(synthetic_table(table, 9), first) << table.name;
        EXPECT_NE(synthetic_table(table, 10), first) << table.name;
    }
}

// Every non-zero byte of a window lies in a match, so no placed record is
// missed and the padding yields nothing; consecutive ids show that no match
// swallows two records; and the fields read lie in the ranges they were made in.
TEST(ArchiveMaker, PatternsFindExactlyThePlacedRecords) {
    // A table added to the directory without a row above fails here instead of going unchecked.
    ASSERT_EQ(TABLE_CASES.size(), TABLE_DIRECTORY.size());
    for (const TableCase& c : TABLE_CASES) {
        const TableWindow& table = table_at(c.offset);
        for (const std::uint32_t seed : SEEDS) {
            SCOPED_TRACE(std::string(table.name) + ", seed " + std::to_string(seed));
            const Bytes window = synthetic_table(table, seed);
            const std::vector<Match> matches = records(c.pattern, window);
            EXPECT_GE(matches.size(), c.min_records);

            // One flag for each byte of the window, set over every match from its start up to, but
            // not including, its end.
            std::vector<bool> covered(window.size(), false);
            for (std::size_t i = 0; i < matches.size(); ++i) {
                const Match& match = matches[i];
                std::fill(covered.begin() + match.start, covered.begin() + match.end, true);
                // Matches come in window order, so with a first id of 71 the third match must read
                // 73. A match that swallowed two records would put each later id out of step.
                if (c.first_id >= 0) {
                    EXPECT_EQ(value_of(group_bytes(match, window, 2)),
                              c.first_id + static_cast<int>(i));
                }
                for (const FieldRange& field : c.fields) {
                    const std::int64_t value = value_of(group_bytes(match, window, field.group));
                    EXPECT_TRUE(value >= field.low && value <= field.high)
                        << "group " << field.group << " of the record at " << match.start << " is "
                        << value;
                }
            }
            // Zero bytes outside the matches pass as padding; a non-zero one belongs to a record
            // that the pattern missed or cut short.
            std::size_t stray = 0;
            for (std::size_t p = 0; p < window.size(); ++p)
                stray += !covered[p] && window[p] != 0 ? 1 : 0;
            EXPECT_EQ(stray, 0U) << "non-zero bytes outside every record";
        }
    }
}

// Both ranges include their ends: 8 and 128 are item tables, while 0, 9, 127 and 136 are not.
bool is_item_table(int table) {
    return (table >= 1 && table <= 8) || (table >= 128 && table <= 135);
}

// Makes sure that, for each seed, the tables contain the special records, so that randomizer tests
// built on them do reach those branches.
TEST(ArchiveMaker, TablesHoldTheCasesTheRandomizersTreatApart) {
    for (const std::uint32_t seed : SEEDS) {
        SCOPED_TRACE("seed " + std::to_string(seed));

        const Bytes shields = synthetic_table(table_at(SHIELD_TABLE), seed);
        // Groups 6 and 8 are optional in the shield pattern, so whether they matched tells the
        // kinds apart: exactly one shield may have the first, at least one needs the second.
        int demon = 0;
        int suffixed = 0;
        for (const Match& match : records(SHIELD_PATTERN, shields)) {
            demon += match.groups[6].matched ? 1 : 0;
            suffixed += match.groups[8].matched ? 1 : 0;
        }
        EXPECT_EQ(demon, 1);
        EXPECT_GT(suffixed, 0);

        const Bytes spaces = synthetic_table(table_at(LOOT_SPACE_TABLE), seed);
        for (const Match& match : records(LOOT_SPACE_PATTERN, spaces)) {
            // The group holds one to five pairs of two bytes, hence an even length from 2 to 10.
            const auto pairs = group_bytes(match, spaces, 3);
            EXPECT_TRUE(pairs.size() % 2 == 0 && pairs.size() >= 2 && pairs.size() <= 10)
                << pairs.size();
        }

        const Bytes drops = synthetic_table(table_at(MONSTER_DROP_TABLE), seed);
        // Gathered over the whole table and checked after the loop, since one record of each kind
        // is enough.
        bool always_drops = false;
        bool skipped_table = false;
        bool no_chances = false;
        for (const Match& match : records(MONSTER_DROP_PATTERN, drops)) {
            const auto chances = group_bytes(match, drops, 3);
            const auto items = group_bytes(match, drops, 4);
            for (const std::uint8_t chance : chances) EXPECT_TRUE(chance % 5 == 0 && chance <= 100);
            // Only a record with both chances at zero counts; a single zero chance is not this
            // case.
            no_chances = no_chances || (chances[0] == 0 && chances[1] == 0);
            // The four bytes are two pairs of item and table number, so slot is 0, then 2. The
            // bytes 55, 5, 10, 0 would set both flags: the first pair is item 55 of table 5, and
            // table 0 is no item table.
            for (std::size_t slot = 0; slot < 4; slot += 2) {
                always_drops = always_drops || (items[slot] == 55 && items[slot + 1] == 5);
                skipped_table = skipped_table || !is_item_table(items[slot + 1]);
            }
        }
        EXPECT_TRUE(always_drops);
        EXPECT_TRUE(skipped_table);
        EXPECT_TRUE(no_chances);
    }
}

// Gives exactly the bytes asked for or throws: a file that cannot be opened and a read past the
// end both leave the stream failed, so a short read never passes for zeros.
Bytes read_at(const std::filesystem::path& path, std::int64_t offset, std::int64_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    Bytes bytes(static_cast<std::size_t>(count));
    in.read(reinterpret_cast<char*>(bytes.data()), count);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

// The end is exclusive: a window at 100 of length 20 holds 100 to 119, and 120 is already outside.
bool inside_a_table(std::int64_t position) {
    return std::any_of(TABLE_DIRECTORY.begin(), TABLE_DIRECTORY.end(), [&](const TableWindow& t) {
        return position >= t.offset && position < t.offset + t.length;
    });
}

// Positions outside every table: the file's ends and the bytes around each window.
std::vector<std::int64_t> positions_outside_tables(std::int64_t size) {
    // The first three positions go in without a check, so the size must reach past the last table.
    // The neighbours of a window are checked, because where two tables touch, the byte after one
    // is the first of the next.
    std::vector<std::int64_t> positions{0, 1 << 20, size - 1};
    for (const TableWindow& table : TABLE_DIRECTORY)
        for (const std::int64_t p : {table.offset - 1, table.offset + table.length})
            if (!inside_a_table(p)) positions.push_back(p);
    return positions;
}

// The seed must be the one the archive was made with, as the expected tables are made anew from
// it.
void expect_tables_in_place(const std::filesystem::path& path, std::uint32_t seed) {
    for (const TableWindow& table : TABLE_DIRECTORY)
        EXPECT_EQ(read_at(path, table.offset, table.length), synthetic_table(table, seed))
            << table.name;
}

TEST(ArchiveMaker, SparseArchiveHoldsTheTablesAndZerosElsewhere) {
    test::TempDir dir;
    const auto path = dir / "GAME.PAC";
    // The extra bytes put the file's last position behind the last table, so the zeros there are
    // checked as well.
    const std::int64_t size = ARCHIVE_END_OF_TABLES + 12345;
    archive_maker::make_archive(path.string(), 3, size);

    EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(path)), size);
    expect_tables_in_place(path, 3);
    for (const std::int64_t p : positions_outside_tables(size))
        EXPECT_EQ(read_at(path, p, 1)[0], 0) << "at " << p;
}

TEST(ArchiveMaker, DenseArchiveHoldsTheTablesAndFillerElsewhere) {
    test::TempDir dir;
    const auto path = dir / "GAME.PAC";
    // Exactly the tables' end is the smallest size accepted; one byte less is refused in the last
    // test.
    archive_maker::make_archive(path.string(), 4, ARCHIVE_END_OF_TABLES, true);

    EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(path)), ARCHIVE_END_OF_TABLES);
    expect_tables_in_place(path, 4);
    // Random filler is almost never zero: nearly every byte of a block is not.
    for (const std::int64_t p : {std::int64_t{0}, LOOT_SPACE_TABLE - 4096}) {
        const Bytes block = read_at(path, p, 4096);
        // Evenly spread random bytes would hold about 16 zeros in 4096, leaving some 4080 others,
        // so a bound of 4000 leaves room for chance while a block of zeros still fails.
        EXPECT_GT(std::count_if(block.begin(), block.end(), [](std::uint8_t b) { return b != 0; }),
                  4000)
            << "at " << p;
    }
}

TEST(ArchiveMaker, SparseArchiveHoldsThePlacedBytes) {
    test::TempDir dir;
    const auto path = dir / "placed.bin";
    // The last piece starts at 61 and has three bytes, so it ends exactly at the file's length of
    // 64, which must be accepted.
    archive_maker::write_sparse_archive(path.string(), 64,
                                        {{0, {1, 2}}, {30, {0xAA}}, {61, {7, 8, 9}}});

    Bytes expected(64, 0);
    expected[0] = 1;
    expected[1] = 2;
    expected[30] = 0xAA;
    expected[61] = 7;
    expected[62] = 8;
    expected[63] = 9;
    EXPECT_EQ(read_at(path, 0, 64), expected);
}

TEST(ArchiveMaker, RefusesWhatItCannotMake) {
    test::TempDir dir;
    const auto path = (dir / "GAME.PAC").string();
    EXPECT_THROW(archive_maker::make_archive(path, 1, ARCHIVE_END_OF_TABLES - 1),
                 std::invalid_argument);
    // The size is refused before the file is created, so nothing is left behind.
    EXPECT_FALSE(std::filesystem::exists(path));
    // Three bytes from 8 would end at 11, past the length of 10.
    EXPECT_THROW(archive_maker::write_sparse_archive(path, 10, {{8, {1, 2, 3}}}),
                 std::invalid_argument);
    // The arguments are fine here and the folder is missing, so the error is a runtime one, not an
    // invalid argument.
    EXPECT_THROW(archive_maker::make_archive((dir / "missing" / "GAME.PAC").string(), 1),
                 std::runtime_error);
    EXPECT_THROW(synthetic_table({"nowhere", 12, 100}, 1), std::invalid_argument);
}

}  // namespace
