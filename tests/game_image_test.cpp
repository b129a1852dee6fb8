#include <gtest/gtest.h>

#include "archive_maker.h"
#include "base/fatal.h"
#include "files/archive_save.h"
#include "files/backup.h"
#include "game/game_image.h"
#include "game/table_directory.h"
#include "test_support.h"

namespace {

// An archive that ends `short_by` bytes before the end of the last table.
std::string small_archive(const test::TempDir& dir, std::int64_t short_by = 0) {
    const std::string path = (dir / "GAME.PAC").string();
    archive_maker::write_sparse_archive(
        path, ARCHIVE_END_OF_TABLES - short_by,
        {{WEAPON_TABLE, {1, 2, 3, 4}}, {CLASS_LEVELUP_TABLE - 1, {0xAA, 0xBB}}});
    return path;
}

TEST(GameImageTest, WindowsHoldTheFileBytesAndACountOfZeroGivesOneByte) {
    test::TempDir dir;
    const GameImage image = load_game_image(small_archive(dir));
    EXPECT_EQ(image.file_size, ARCHIVE_END_OF_TABLES);
    EXPECT_EQ(read_bytes(image, WEAPON_TABLE, 2740).size(), 2740U);
    EXPECT_EQ(read_bytes(image, WEAPON_TABLE, 0), (Bytes{1}));
    EXPECT_EQ(read_bytes(image, WEAPON_TABLE, -5), (Bytes{1}));
    EXPECT_EQ(read_bytes(image, CLASS_BASE_STATS_TABLE, 352).back(), 0xAA);
    EXPECT_EQ(read_bytes(image, CLASS_LEVELUP_TABLE, 672).front(), 0xBB);
}

TEST(GameImageTest, AWindowTakenAfterAWriteShowsItButAnEarlierCopyDoesNot) {
    test::TempDir dir;
    GameImage image = load_game_image(small_archive(dir));
    const Bytes before = read_bytes(image, WEAPON_TABLE, 2740);
    write_bytes(image, WEAPON_TABLE + 1, {9, 9});
    EXPECT_EQ(before[1], 2);
    EXPECT_EQ(read_bytes(image, WEAPON_TABLE, 4), (Bytes{1, 9, 9, 4}));
}

TEST(GameImageTest, AShortArchiveLoadsButItsMissingWindowIsFatal) {
    test::TempDir dir;
    const GameImage image = load_game_image(small_archive(dir, 1));
    EXPECT_EQ(read_bytes(image, WEAPON_TABLE, 4), (Bytes{1, 2, 3, 4}));
    try {
        read_bytes(image, MONSTER_DROP_TABLE, 1644);
        FAIL() << "a window past the end was handed out";
    } catch (const FatalError& error) {
        EXPECT_NE(error.message.find("is too short for the monster drops table"), std::string::npos)
            << error.message;
    }
    test::write_file(dir / "EMPTY.PAC", "");
    EXPECT_EQ(load_game_image((dir / "EMPTY.PAC").string()).file_size, 0);
}

TEST(GameImageTest, SaveWritesOnlyTheChangedBytes) {
    test::TempDir dir;
    const std::string path = small_archive(dir);
    std::string expected = test::read_file(path);
    GameImage image = load_game_image(path);
    write_bytes(image, CLASS_BASE_STATS_TABLE + 350, {7, 7});  // ends where the next table starts
    write_bytes(image, CLASS_LEVELUP_TABLE, {8});
    write_bytes(image, GIFT_TABLE + 2806, {5, 6});
    save_game_image(image, path);
    expected.replace(CLASS_BASE_STATS_TABLE + 350, 2, "\x07\x07");
    expected.replace(CLASS_LEVELUP_TABLE, 1, "\x08");
    expected.replace(GIFT_TABLE + 2806, 2, "\x05\x06");
    EXPECT_EQ(test::read_file(path), expected);
}

TEST(GameImageTest, SaveRefusesAFileThatChangedSinceTheLoad) {
    test::TempDir dir;
    const std::string path = small_archive(dir);
    GameImage image = load_game_image(path);
    write_bytes(image, WEAPON_TABLE, {7});

    const std::string other = std::string(20, 'x');
    test::write_file(path, other);  // replaced by a file of another length
    EXPECT_THROW(save_game_image(image, path), FatalError);
    EXPECT_EQ(test::read_file(path), other);

    // The same length, other bytes in a window.
    archive_maker::write_sparse_archive(path, ARCHIVE_END_OF_TABLES, {{GIFT_TABLE, {1}}});
    const std::string changed = test::read_file(path);
    EXPECT_THROW(save_game_image(image, path), FatalError);
    EXPECT_EQ(test::read_file(path), changed);

    std::filesystem::remove(path);
    EXPECT_THROW(save_game_image(image, path), FatalError);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(GameImageTest, WritesOutsideTheTablesAreFatal) {
    test::TempDir dir;
    GameImage image = load_game_image(small_archive(dir));
    EXPECT_THROW(write_bytes(image, 0, {1}), FatalError);
    EXPECT_THROW(write_bytes(image, WEAPON_TABLE + 2739, {1, 2}), FatalError);
    EXPECT_THROW(write_bytes(image, ARCHIVE_END_OF_TABLES, {1}), FatalError);
    // After a write the next is looked for in the same window first: a write
    // reaching past either of its ends is still refused, and one just past
    // it lands in the neighbouring table.
    write_bytes(image, CLASS_LEVELUP_TABLE, {5});
    EXPECT_THROW(write_bytes(image, CLASS_LEVELUP_TABLE - 1, {1, 2}), FatalError);
    EXPECT_THROW(write_bytes(image, CLASS_LEVELUP_TABLE + 671, {1, 2}), FatalError);
    write_bytes(image, CLASS_LEVELUP_TABLE - 1, {6});
    EXPECT_EQ(read_bytes(image, CLASS_BASE_STATS_TABLE + 351, 1), (Bytes{6}));
    EXPECT_EQ(read_bytes(image, CLASS_LEVELUP_TABLE, 1), (Bytes{5}));
    const Bytes before = image.windows.front().as_written;
    write_bytes(image, 0, {});  // nothing to write, nothing checked
    EXPECT_EQ(image.windows.front().as_written, before);
}

TEST(GameImageTest, BackupReplacesAnEarlierOneOnlyWhenTheCopySucceeds) {
    test::TempDir dir;
    const std::string path = small_archive(dir);
    test::write_record_of_original_tables(path);
    test::write_file(dir / "GAME.PAC.backup", "old backup");
    EXPECT_EQ(make_backup(path, {}), BackupResult::made);
    EXPECT_EQ(test::file_difference(dir / "GAME.PAC.backup", path), "");
    EXPECT_EQ(test::folder_entries(dir.path),
              (std::vector<std::string>{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora"}));

    test::write_file(dir / "MISSING.PAC.backup", "keep me");
    EXPECT_THROW(make_backup((dir / "MISSING.PAC").string(), {}), FatalError);
    EXPECT_EQ(test::read_file(dir / "MISSING.PAC.backup"), "keep me");
    EXPECT_THROW(make_backup(dir.path.string(), {}), FatalError);  // a folder is no archive
}

// Without a record the tool cannot tell whether the tables are randomized,
// and an earlier backup may be the only untouched copy: it is kept. So it is
// when the tables are taken as they are with --adopt-tables. Tables that
// match neither recorded state stop the backup before anything is written,
// and a kept file that cannot be a copy of the archive is said not to be one.
TEST(GameImageTest, AnEarlierBackupIsKeptWhenTheTablesMayBeRandomized) {
    test::TempDir dir;
    const std::string path = small_archive(dir);
    const std::string earlier = test::read_file(path).replace(0, 4, "OLD!");
    test::write_file(dir / "GAME.PAC.backup", earlier);
    EXPECT_EQ(make_backup(path, {}), BackupResult::kept_without_record);
    EXPECT_EQ(test::read_file(dir / "GAME.PAC.backup"), earlier);

    test::write_record_of_original_tables(path);
    archive_maker::write_sparse_archive(path, ARCHIVE_END_OF_TABLES, {{WEAPON_TABLE, {9, 9, 9, 9}}});
    EXPECT_THROW(make_backup(path, {}), FatalError);
    EXPECT_EQ(make_backup(path, {OtherTables::adopt, false}), BackupResult::kept_tables_replaced);
    EXPECT_EQ(test::read_file(dir / "GAME.PAC.backup"), earlier);
    EXPECT_EQ(test::folder_entries(dir.path),
              (std::vector<std::string>{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora"}));

    test::write_file(dir / "GAME.PAC.backup", std::string(65536, 'x'));
    try {
        make_backup(path, {OtherTables::adopt, false});
        ADD_FAILURE() << "a backup of another length was kept";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.message, path + ".backup is not a copy of " + path +
                                     " (it is 65,536 bytes); move it away to make a backup");
    }
}

}  // namespace
