// The run's scans of its table windows: each window scanned once, over the
// original tables whatever the run has written since, and fields read from
// and written back at the places the matches name.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "archive_maker.h"
#include "base/fatal.h"
#include "game/record_fields.h"
#include "game/table_directory.h"
#include "randomizers/classes.h"
#include "randomizers/equipment.h"
#include "test_support.h"

namespace {

// A class capacity record: tag, three zero bytes, class, gender, two capacities.
const Bytes CAPACITY = {'D', 0, 0, 0, 3, 1, 8, 6};

// Two capacity records, at the table's start and 100 bytes in; the archive
// ends at `size`, with only the records it reaches.
struct Archive {
    test::TempDir dir;
    GameImage image;
    explicit Archive(std::int64_t size = ARCHIVE_END_OF_TABLES)
        : image((archive_maker::write_sparse_archive(
                     (dir / "GAME.PAC").string(), size,
                     size < CLASS_CAPACITY_TABLE + 108
                         ? std::vector<std::pair<std::int64_t, Bytes>>{}
                         : std::vector<std::pair<std::int64_t, Bytes>>{{CLASS_CAPACITY_TABLE, CAPACITY},
                                                                       {CLASS_CAPACITY_TABLE + 100, CAPACITY}}),
                 load_game_image((dir / "GAME.PAC").string()))) {}
};

TEST(RecordFieldsTest, ATableIsScannedOnceOverItsOriginalBytes) {
    Archive a;
    TableScans scans;
    // Written before the first scan: the scan still sees the table as the run found it.
    write_bytes(a.image, CLASS_CAPACITY_TABLE, Bytes{'E'});
    const TableScan& first = scanned_table(scans, a.image, CLASS_CAPACITY_TABLE, CLASS_CAPACITY_PATTERN);
    ASSERT_EQ(match_count(first.records), 2u);
    EXPECT_EQ(match_groups(first.records, 1)[0].start, 100);
    const TableScan& again = scanned_table(scans, a.image, CLASS_CAPACITY_TABLE, CLASS_CAPACITY_PATTERN);
    EXPECT_EQ(&again, &first);
    EXPECT_FALSE(scans.tables[0].has_value());  // the weapon table was never asked for
}

TEST(RecordFieldsTest, FieldsAreReadAndWrittenWhereTheirGroupsLie) {
    Archive a;
    TableScans scans;
    const TableScan& table = scanned_table(scans, a.image, CLASS_CAPACITY_TABLE, CLASS_CAPACITY_PATTERN);
    const MatchGroups second = match_groups(table.records, 1);
    Field items = read_field(table, second, 4, Codec::u8);
    EXPECT_EQ(items.at, CLASS_CAPACITY_TABLE + 106);
    EXPECT_EQ(items.old_value, 8);
    EXPECT_EQ(read_text(table, second, 1), std::string("D\0\0\0", 4));
    items.value = 12;
    write_field(a.image, items, Codec::u8);
    EXPECT_EQ(read_bytes(a.image, CLASS_CAPACITY_TABLE + 104, 4), (Bytes{3, 1, 12, 6}));
    // The scan keeps the bytes it found.
    EXPECT_EQ(read_field(table, second, 4, Codec::u8).old_value, 8);
}

TEST(RecordFieldsTest, AMissingWindowOrASecondPatternIsFatal) {
    Archive short_archive(WEAPON_TABLE + 100);
    TableScans scans;
    try {
        scanned_table(scans, short_archive.image, WEAPON_TABLE, WEAPON_PATTERN);
        ADD_FAILURE() << "a missing window was scanned";
    } catch (const FatalError& error) {
        EXPECT_NE(error.message.find("is too short for the weapon stats table"), std::string::npos) << error.message;
    }
    Archive a;
    scanned_table(scans, a.image, CLASS_CAPACITY_TABLE, CLASS_CAPACITY_PATTERN);
    EXPECT_THROW(scanned_table(scans, a.image, CLASS_CAPACITY_TABLE, CLASS_BASE_PATTERN), FatalError);
    EXPECT_THROW(scanned_table(scans, a.image, CLASS_CAPACITY_TABLE + 1, CLASS_CAPACITY_PATTERN), FatalError);
}

}  // namespace
