// The check code that racers compare, and the warning for a file without the
// game's tables. The pinned code is the same on every platform: the Windows
// build runs this file under Wine.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "archive_maker.h"
#include "files/save_journal.h"
#include "game/table_directory.h"
#include "run/check_code.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Every area on, 1.0 and 0.5 throughout, prices from 2.
const std::string EVERY_AREA = "v1-_wAAAQQFBAUEBQABBAUEBQQFAAEEBQQFBAUEBQABBAUEBAU";
const std::string WARNING =
    "warning: none of the game's tables were found in GAME.PAC; is it the game's archive?\n";

TEST(CheckCodeTest, FourWordsOfTheDigestsFirstBytes) {
    Digest digest{};
    std::set<std::string> words;
    for (int byte = 0; byte < 256; ++byte) {
        digest.fill(static_cast<std::uint8_t>(byte));
        const std::string code = check_code(digest);
        const std::string word = code.substr(0, code.find('-'));
        EXPECT_EQ(code, word + "-" + word + "-" + word + "-" + word);
        words.insert(word);
    }
    EXPECT_EQ(words.size(), 256u);  // every byte its own word
    digest = Digest{};
    digest[0] = 1;
    digest[3] = 255;
    digest[4] = 7;  // past the four bytes the code shows
    EXPECT_EQ(check_code(digest), "acre-acorn-acorn-zebra");
}

// Pinned on the maker's archive: the code must not change across builds,
// compilers or platforms, or racers on different systems could not compare.
TEST(CheckCodeTest, TheSameArchiveGivesTheSameCodeAndCheckWritesNothing) {
    test::TempDir dir;
    archive_maker::make_archive((dir / "GAME.PAC").string(), 3);
    const auto entries = test::folder_entries(dir.path);
    const auto check = test::run_tool(dir.path, "", {"--check"});
    EXPECT_EQ(check.exit_code, 0) << check.err;
    EXPECT_EQ(check.err, "");
    EXPECT_EQ(check.out, "Check: jacket-crater-giant-spoon\n");
    EXPECT_EQ(test::folder_entries(dir.path), entries);

    // A run with every area writes other tables, whose code the run prints
    // and --check then finds in the archive.
    const auto run = test::run_tool(dir.path, "", {"--settings-string", EVERY_AREA, "--seed", "race42", "--no-log"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const auto after = test::run_tool(dir.path, "", {"GAME.PAC", "--check"});
    EXPECT_EQ(after.out, "Check: falcon-copper-shell-oak\n");
    EXPECT_EQ(run.out.substr(run.out.size() - after.out.size()), after.out);
}

// Any byte of any table changes the code; a byte outside the tables does not.
TEST(CheckCodeTest, EveryTableByteCounts) {
    test::TempDir dir;
    const fs::path path = dir / "GAME.PAC";
    archive_maker::make_archive(path.string(), 3);
    const GameImage image = load_game_image(path.string());
    const std::string original = check_code(image, &HeldWindow::loaded);
    std::set<std::string> codes{original};
    for (std::size_t w = 0; w < image.windows.size(); ++w) {
        for (const std::size_t at : {std::size_t{0}, image.windows[w].loaded.size() - 1}) {
            GameImage changed = image;
            changed.windows[w].loaded[at] ^= 0x01;
            codes.insert(check_code(changed, &HeldWindow::loaded));
        }
    }
    EXPECT_EQ(codes.size(), 1 + 2 * image.windows.size());
    GameImage shorter = image;
    shorter.windows.back().present = false;  // an archive too short for a table
    EXPECT_NE(check_code(shorter, &HeldWindow::loaded), original);
    EXPECT_EQ(check_code(image, &HeldWindow::as_written), original);  // nothing written yet
}

TEST(CheckCodeTest, AnInterruptedSaveIsAnErrorAndNothingIsPlayedBack) {
    test::TempDir dir;
    const fs::path path = dir / "GAME.PAC";
    archive_maker::make_archive(path.string(), 3);
    test::write_file(test::utf8_path(save_journal_path(path.string())), "not a journal");
    const auto entries = test::folder_entries(dir.path);
    const auto check = test::run_tool(dir.path, "", {"--check"});
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_EQ(check.err,
              "error: the last save of GAME.PAC was interrupted; start the tool once without --check to put it "
              "back\n");
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(test::folder_entries(dir.path), entries);
    EXPECT_EQ(test::read_file(test::utf8_path(save_journal_path(path.string()))), "not a journal");
}

TEST(CheckCodeTest, AMissingArchiveIsAnError) {
    test::TempDir dir;
    const auto check = test::run_tool(dir.path, "", {"NONE.PAC", "--check"});
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_EQ(check.err.substr(0, 24), "error: cannot read NONE.");
    EXPECT_EQ(check.out, "");
}

// The dialogue takes a file of the archive's length that holds none of the
// game's tables as it always has, files and all, with one line of warning
// on stderr; a file where some areas find their records gets none.
TEST(NotTheGamesArchiveTest, TheDialogueWarnsOnlyWhenNoEnabledAreaFindsARecord) {
    const TableWindow& monsters = TABLE_DIRECTORY[10];
    ASSERT_EQ(monsters.offset, MONSTER_TABLE);
    const std::vector<std::pair<std::int64_t, Bytes>> only_monsters{
        {MONSTER_TABLE, archive_maker::synthetic_table(monsters, 3)}};
    for (const bool some_found : {false, true}) {
        SCOPED_TRACE(some_found ? "only the monsters" : "all zero");
        test::TempDir dir;
        archive_maker::write_sparse_archive((dir / "GAME.PAC").string(), ARCHIVE_END_OF_TABLES,
                                            some_found ? only_monsters : decltype(only_monsters){});
        const auto run = test::run_tool(dir.path, test::answer_script(test::every_area("s")));
        EXPECT_EQ(run.err, (some_found ? "" : WARNING) + "error: end of input\n");
        EXPECT_NE(run.out.find("Writing to output log...\nDone.\n"), std::string::npos);
        EXPECT_EQ(test::folder_entries(dir.path),
                  (std::vector<std::string>{"GAME.PAC", "GAME.PAC.velmora", "VelmoraWii_s.txt"}));
    }
}

// The command line refuses a run that cannot randomize the game, before it
// writes anything (a backup neither): every area off, a file too short to
// be the game's archive, a file where no enabled area finds a record. A file
// where some areas find theirs runs.
TEST(NotTheGamesArchiveTest, TheCommandLineRefusesARunThatCannotRandomizeTheGame) {
    const std::string every_area_off = "v1-AAA";
    struct Case {
        std::string name;
        std::int64_t size;
        std::vector<std::pair<std::int64_t, Bytes>> tables;  // on zeros
        std::string settings;
        std::string err;  // "" when the run goes through
    };
    const TableWindow& monsters = TABLE_DIRECTORY[10];
    const Case cases[] = {
        {"all zero", ARCHIVE_END_OF_TABLES, {}, EVERY_AREA,
         "error: GAME.PAC is not the game's archive: none of the game's tables were found in it (where they "
         "belong it holds only zero bytes); nothing was written to it\n"},
        {"other bytes", ARCHIVE_END_OF_TABLES, {{MONSTER_TABLE, Bytes(monsters.length, 0xFF)}}, EVERY_AREA,
         "error: GAME.PAC is not the game's archive: none of the game's tables were found in it (it holds other "
         "bytes where they belong); nothing was written to it\n"},
        {"every area off", ARCHIVE_END_OF_TABLES, {}, every_area_off,
         "error: nothing to randomize: every area is off; choose a preset or turn an area on\n"},
        {"too short", 150'000'000, {}, EVERY_AREA,
         "error: GAME.PAC is 150,000,000 bytes, too short to be the game's archive (its tables end at byte "
         "186,520,388); nothing was changed\n"},
        {"only the monsters", ARCHIVE_END_OF_TABLES, {{MONSTER_TABLE, archive_maker::synthetic_table(monsters, 3)}},
         EVERY_AREA, ""},
    };
    ASSERT_EQ(ARCHIVE_END_OF_TABLES, 186'520'388);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        archive_maker::write_sparse_archive((dir / "GAME.PAC").string(), c.size, c.tables);
        const auto run = test::run_tool(dir.path, "", {"--settings-string", c.settings, "--seed", "s", "--backup"});
        EXPECT_EQ(run.exit_code, c.err.empty() ? 0 : 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(test::folder_entries(dir.path),
                  c.err.empty() ? (std::vector<std::string>{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora",
                                                            "VelmoraWii_s.txt"})
                  : c.name == "all zero" || c.name == "other bytes"
                      // Found only by the run itself, after the backup: the archive is not written.
                      ? (std::vector<std::string>{"GAME.PAC", "GAME.PAC.backup"})
                      : (std::vector<std::string>{"GAME.PAC"}));
    }
}

}  // namespace
