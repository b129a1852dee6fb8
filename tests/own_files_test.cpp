#include <gtest/gtest.h>

#include <string>

#include "files/table_record.h"
#include "pass/own_files.h"
#include "test_support.h"

namespace {

// The files the web page may tidy away beside an archive are the tool's own,
// and only those: another file of the folder, or a name that only looks like
// a companion, stays.
TEST(OwnFilesTest, TheToolsFilesBesideAnArchiveAreKnownByName) {
    test::TempDir dir;
    const std::string folder = dir.path.string() + "/";
    const std::string archive = folder + "GAME.PAC";
    const struct {
        std::string name;
        bool own;
    } cases[] = {
        {"GAME.PAC", true},
        {"GAME.PAC.velmora", true},
        {"GAME.PAC.velmora-1", true},  // a record kept when it gave way
        {"GAME.PAC.velmora-12", true},
        {"GAME.PAC.velmora-journal", true},
        {"GAME.PAC.velmora-journal-unplayed", true},
        {"GAME.PAC.velmora-journal-unplayed-2", true},
        {"GAME.PAC.backup", true},
        {".velmora-0123abcd.tmp", true},                       // a temporary
        {".velmora-lock-0123456789abcdef", true},              // a lock file
        {".velmora-lock-0123456789abcdef.fedcba9876543210", true},  // one being made
        {"GAME.PAC.velmora-0", false},
        {"GAME.PAC.velmora-01", false},
        {"GAME.PAC.velmora-journal-unplayed-1", false},
        {"GAME.PAC.velmora-notes", false},
        {"GAME.PAC.bak", false},
        {"OTHER.PAC.velmora", false},
        {".velmora-0123ABCD.tmp", false},
        {".velmora-lock-0123", false},
        {"notes.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_own_file(archive, folder + c.name), c.own) << c.name;
}

// A name too long for its companions shortens theirs: the record of such an
// archive does not start with the archive's name, and is still the tool's.
TEST(OwnFilesTest, ShortenedCompanionNamesAreTheTools) {
    test::TempDir dir;
    const std::string archive = dir.path.string() + "/" + std::string(250, 'A');
    const std::string record = table_record_path(archive);
    ASSERT_NE(record.rfind(archive + ".", 0), 0U) << record;
    EXPECT_TRUE(is_own_file(archive, record));
    EXPECT_FALSE(is_own_file(archive, archive + ".velmora"));
}

}  // namespace
