// End-to-end runs of the real binary: an answer script on stdin, a synthetic
// archive in a temporary folder, then the exact stdout, stderr, exit status,
// archive bytes, backup and log file.
#include <gtest/gtest.h>

#include "archive_maker.h"
#include "test_support.h"

namespace {

// The prompts end without a line break and the answers are not echoed, so in the captured stdout
// one prompt directly follows another.
const std::string PATH_PROMPT =
    "Type in path to game.pac file (or leave blank for 'GAME.PAC'). This will take a while to load.> ";
// The messages for a refused backup answer quote this prompt in full, trailing space included, so
// the fatal-error cases build their expected text from it too.
const std::string BACKUP_PROMPT =
    "Make a backup of the .pac file? [0-1] (Recommended if you haven't yet)> ";

// Every area answered no; `seed` and the log answer complete the run.
std::string all_areas_off(const std::string& seed, const std::string& log = "1") {
    // The nine zeros answer the eight areas from equipment to prices and then the exploits
    // question. With every area off no follow-up question comes up, so the seed is the tenth
    // answer and the log the eleventh. Callers put the path and backup answers in front.
    return "0\n0\n0\n0\n0\n0\n0\n0\n0\n" + seed + "\n" + log + "\n";
}

const std::string PROMPTS_ALL_AREAS_OFF =
    "Allow Randomized Equipment? [0-1]> "
    "Allow Randomized Magic? [0-1]> "
    "Allow Randomized Class Data? [0-1]> "
    "Allow Randomized Monsters? [0-1]> "
    "Allow Randomized Consumables? [0-1]> "
    "Allow Randomized Shops? [0-1]> "
    "Allow Randomized Drops? [0-1]> "
    "Allow Randomized Prices? [0-1]> "
    "Allow Exploits? [0-1] (Not Recommended for serious play)> "
    "Input Seed (or leave blank to generate one)> "
    "Save Output Log? [0-1]> ";

// Each character of `flags` and `shuffles` stands for one header line, '1' meaning True, in the
// order of the two arrays below. For example "00001001" with "00001" is consumables and prices on,
// with consumable prices shuffled. The strings are indexed unchecked, so they need eight and five
// characters. Lines end in a bare \n, which is why comparisons with raw file bytes pass the result
// through test::platform_lines.
std::string header(const std::string& flags, const std::string& shuffles, const std::string& seed) {
    const char* areas[] = {"Equipment", "Magic", "Classes", "Monsters", "Consumables", "Shops",
                           "Drops", "Prices"};
    const char* shuffled[] = {"Equipment", "Magic", "Classes", "Monsters", "Consumable Prices"};
    std::string text = std::string(41, '#') + "\n# VELMORA RANDOMIZED\n";
    for (std::size_t i = 0; i < 8; ++i)
        text += std::string("# Randomized ") + areas[i] + ": " + (flags[i] == '1' ? "True" : "False") + "\n";
    text += "\n";
    for (std::size_t i = 0; i < 5; ++i)
        text += std::string("# Seriously Randomized ") + shuffled[i] + ": " +
                (shuffles[i] == '1' ? "True" : "False") + "\n";
    return text + "\n# Seed: " + seed + "\n" + std::string(41, '#') + "\n\n";
}

// A folder with GAME.PAC. With no area enabled any file is an archive, so
// most cases use a small one; runs that randomize get a full synthetic one.
struct Fixture {
    test::TempDir dir;
    // Holds the bytes of GAME.PAC from before any run, so a test can tell that the file is
    // unchanged or that a backup equals it.
    std::string archive;
    explicit Fixture(bool full = false) {
        if (full) {
            archive_maker::make_archive((dir / "GAME.PAC").string(), 7);
            archive = test::read_file(dir / "GAME.PAC");
        } else {
            // 37 is odd, so the bytes go through all 256 values before they repeat: 11, 48, 85 and
            // so on. Zero bytes, carriage returns and line feeds are among them, and a text-mode
            // read or write that changed them would show in the comparisons.
            for (int i = 0; i < 4096; ++i) archive += static_cast<char>((i * 37 + 11) % 256);
            test::write_file(dir / "GAME.PAC", archive);
        }
    }
};

TEST(DialogueTest, APassWithEveryAreaOffRewritesNothingAndLogsTheHeader) {
    Fixture f;
    // The new log has to replace this text completely; the byte comparison below fails if any of
    // it survives or if the header is appended to it.
    test::write_file(f.dir / "VelmoraWii_s.txt", "the log of an earlier run with this seed");
    const auto result = test::run_tool(f.dir.path, "\n0\n" + all_areas_off("s"));
    // After a finished pass the tool asks for the next path. The script has ended by then, so even
    // a pass that succeeds closes with this prompt, the end-of-input error and exit status 1.
    EXPECT_EQ(result.out, test::BANNER + PATH_PROMPT + BACKUP_PROMPT + PROMPTS_ALL_AREAS_OFF +
                              "Writing to GAME.PAC...\nDone.\n"
                              "Writing to output log...\nDone.\n" +
                              PATH_PROMPT);
    EXPECT_EQ(result.err, "error: end of input\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(test::read_file(f.dir / "GAME.PAC"), f.archive);
    EXPECT_EQ(test::read_file(f.dir / "VelmoraWii_s.txt"),
              test::platform_lines(header("00000000", "00000", "s")));
    // The .velmora record appears although no area was enabled, and there is no backup because the
    // answer was 0.
    EXPECT_EQ(test::folder_entries(f.dir.path),
              (std::vector<std::string>{"GAME.PAC", "GAME.PAC.velmora", "VelmoraWii_s.txt"}));
}

TEST(DialogueTest, BackupAnswersByParityAndTheBackupEqualsTheArchive) {
    struct Case {
        std::string answer;
        bool backup;
    };
    // Odd numbers mean yes and even ones no, whatever the sign or leading zeros: -1 and 01 make a
    // backup, -2 and -0 do not.
    const Case cases[] = {{"1", true}, {"3", true}, {"-1", true}, {"01", true},
                          {"0", false}, {"2", false}, {"-2", false}, {"-0", false}};
    for (const Case& c : cases) {
        Fixture f;
        // A first pass leaves the record, by which the tool knows the tables
        // are the original ones: then a backup replaces an older one.
        test::run_tool(f.dir.path, "\n0\n" + all_areas_off("s", "0"));
        test::write_file(f.dir / "GAME.PAC.backup", "an older backup");
        const auto result = test::run_tool(f.dir.path, "\n" + c.answer + "\n" + all_areas_off("s", "0"));
        EXPECT_EQ(result.err, "error: end of input\n") << c.answer;
        const bool made = result.out.find("Making backup, this might take a while...\nDone.\n") !=
                          std::string::npos;
        EXPECT_EQ(made, c.backup) << c.answer;
        // With all areas off the first pass left the archive bytes alone, so `f.archive` is still
        // what a backup must contain. After an even answer the older backup has to stay untouched.
        EXPECT_EQ(test::read_file(f.dir / "GAME.PAC.backup"), c.backup ? f.archive : "an older backup")
            << c.answer;
        EXPECT_EQ(test::folder_entries(f.dir.path),
                  (std::vector<std::string>{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora"}));
    }
}

// Out-of-range answers are not refused but pulled to the nearest limit: multiplier 10 is logged as
// 2.0 and -inf as 0.0. nan becomes the lower limit, 0.05 for the magic multiplier, and 1e400 the
// upper one, 1.0. Spaces around 0.25 are ignored, and -0 keeps its sign.
TEST(DialogueTest, SettingsAreClampedBeforeTheyAreLogged) {
    Fixture f(true);
    // Equipment on and shuffled, multiplier 10, variances -0, 0.00001, 1.5;
    // magic on with nan and 1e400; classes 0, 0.2, 0.4, 0.6, 0.8; monsters
    // 0.1 and inf; prices on with minimum 007 and variance 2; consumables on
    // with its shuffle answered 2.
    const std::string answers =
        "\n0\n"
        "1\n1\n10\n-0\n0.00001\n1.5\n"
        "1\n0\nnan\n1e400\n-5\n 0.25 \n"
        "1\n0\n0\n0.2\n0.4\n0.6\n0.8\n"
        "1\n1\n0.1\n-inf\n"
        "1\n0\n0\n"
        "1\n007\n2\n2\n"
        "0\na/b\n1\n";
    const auto result = test::run_tool(f.dir.path, answers);
    EXPECT_EQ(result.err, "error: end of input\n");
    // The log lists the price settings first although they are asked after the other areas. In
    // "11111001" the two zeros are shops and drops.
    const std::string expected =
        header("11111001", "10011", "a/b") +
        "|------------------>\n| PRICE SETTINGS  <\n|------------------>\n"
        "Price Variance: 1.0\nMinimum Price: 7\n\n"
        "|---------------------->\n| EQUIPMENT SETTINGS  <\n|---------------------->\n"
        "Equipment Strength Multiplier: 2.0\nWeapon Strength Variance: -0.0\n"
        "Shield Strength Variance: 1e-05\nAccessory Strength Variance: 1.0\n\n"
        "|------------------>\n| MAGIC SETTINGS  <\n|------------------>\n"
        "Magic Strength Multiplier: 0.05\nOffensive Magic Strength Variance: 1.0\n"
        "Defensive Magic Strength Variance: 0.0\nField Magic Strength Variance: 0.25\n\n"
        "|------------------>\n| CLASS SETTINGS  <\n|------------------>\n"
        "Class Strength Multiplier: 0.25\nClass Base Stats Strength Variance: 0.2\n"
        "Class Level Up Bonus Strength Variance: 0.4\nClass Salary Strength Variance: 0.6\n"
        "Class Inventory Capacity Strength Variance: 0.8\n\n"
        "|-------------------->\n| MONSTER SETTINGS  <\n|-------------------->\n"
        "Monster Strength Multiplier: 0.25\nMonster Base Stats Strength Variance: 0.0\n\n";
    const std::string log = test::read_log(f.dir / "VelmoraWii_a_b.txt");
    // The comparison covers the start of the log and leaves open what follows the settings.
    EXPECT_EQ(log.substr(0, expected.size()), expected);
}

// The consumable price question needs both consumables and prices enabled; the second case has
// both, the third lacks prices and the first lacks consumables. In the fourth case consumables are
// answered 2, which is even and so counts as no, and the question is skipped.
TEST(DialogueTest, FollowUpQuestionsAreAskedOnlyForEnabledAreas) {
    struct Case {
        std::string answers;  // after the path and backup answers
        std::string prompts;  // from the prices question on
    };
    const std::string prices = "Allow Randomized Prices? [0-1]> ";
    const std::string minimum = "Price Minimum Value [2-1000]> ";
    const std::string variance = "Price Strength Variance [0.0-1.00]> ";
    const std::string consumable = "Allow SERIOUSLY RANDOMIZED Consumable Item Prices? [0-1]> ";
    const std::string tail = "Allow Exploits? [0-1] (Not Recommended for serious play)> "
                             "Input Seed (or leave blank to generate one)> Save Output Log? [0-1]> ";
    const Case cases[] = {
        {"0\n0\n0\n0\n0\n0\n0\n1\n5\n0.5\n0\ns\n0\n", prices + minimum + variance + tail},
        {"0\n0\n0\n0\n1\n0\n0\n1\n5\n0.5\n0\n0\ns\n0\n", prices + minimum + variance + consumable + tail},
        {"0\n0\n0\n0\n1\n0\n0\n0\n0\ns\n0\n", prices + tail},
        {"0\n0\n0\n0\n2\n0\n0\n1\n5\n0.5\n0\ns\n0\n", prices + minimum + variance + tail},
    };
    for (const Case& c : cases) {
        Fixture f(true);
        const auto result = test::run_tool(f.dir.path, "\n0\n" + c.answers);
        ASSERT_EQ(result.err, "error: end of input\n") << c.answers;
        const auto from = result.out.find(prices);
        const std::string last = "Save Output Log? [0-1]> ";
        // `to` points just past the log question, so the slice holds the prompts from prices to
        // the end of the run without the progress lines that come after.
        const auto to = result.out.find(last) + last.size();
        ASSERT_NE(from, std::string::npos);
        EXPECT_EQ(result.out.substr(from, to - from), c.prompts) << c.answers;
    }
}

// This question does not go by parity as the area questions do: 2 is yes here, while 2 for an area
// leaves it off. Only zero, in any spelling such as 00, is no.
TEST(DialogueTest, TheConsumableShuffleAnswerIsYesForAnyNonZeroNumber) {
    for (const auto& [answer, flag] : std::vector<std::pair<std::string, std::string>>{
             {"2", "00001"}, {"-1", "00001"}, {"0", "00000"}, {"00", "00000"}}) {
        Fixture f(true);
        test::run_tool(f.dir.path, "\n0\n0\n0\n0\n0\n1\n0\n0\n1\n5\n0.5\n" + answer + "\n0\ns\n1\n");
        const std::string log = test::read_log(f.dir / "VelmoraWii_s.txt");
        EXPECT_EQ(log.substr(0, header("00001001", flag, "s").size()), header("00001001", flag, "s"))
            << answer;
    }
}

// The slash in a/b becomes an underscore in the file name, while the header keeps the seed as
// typed. An empty seed is replaced by a generated one, but a single space counts as a seed of its
// own.
TEST(DialogueTest, SeedsNameTheLogFile) {
    Fixture f;
    test::run_tool(f.dir.path, "\n0\n" + all_areas_off("a/b"));
    EXPECT_EQ(test::read_file(f.dir / "VelmoraWii_a_b.txt"),
              test::platform_lines(header("00000000", "00000", "a/b")));

    Fixture timed;
    test::run_tool(timed.dir.path, "\n0\n" + all_areas_off(""));
    const auto entries = test::folder_entries(timed.dir.path);
    // The entries are the archive, its record and the log, which sorts last and is therefore entry
    // 2.
    ASSERT_EQ(entries.size(), 3U);
    // VelmoraWii_ + ten digits, a point, at least one digit + .txt
    const std::string name = entries[2];
    // 11 is the length of "VelmoraWii_", and 15 adds the four characters of ".txt", so the rest is
    // the generated seed.
    const std::string time = name.substr(11, name.size() - 15);
    EXPECT_EQ(name.substr(0, 11), "VelmoraWii_");
    EXPECT_EQ(name.substr(name.size() - 4), ".txt");
    // Ten digits, the point and one more digit make 12 characters, the shortest form accepted.
    // This check also keeps the index 10 below within the string.
    ASSERT_GE(time.size(), 12U) << name;
    EXPECT_EQ(time.find_first_not_of("0123456789"), 10U) << name;
    EXPECT_EQ(time[10], '.') << name;
    EXPECT_EQ(time.find_first_not_of("0123456789", 11), std::string::npos) << name;
    // The header must show the very seed that names the file, so that a run with a generated seed
    // can be repeated.
    EXPECT_EQ(test::read_file(timed.dir / name),
              test::platform_lines(header("00000000", "00000", time)));

    Fixture blank;
    test::run_tool(blank.dir.path, "\n0\n" + all_areas_off(" "));
    EXPECT_EQ(test::read_file(blank.dir / "VelmoraWii_ .txt"),
              test::platform_lines(header("00000000", "00000", " ")));
}

TEST(DialogueTest, CrLfLineEndsAndALastLineWithoutOneAreAnswers) {
    Fixture f;
    const auto result = test::run_tool(f.dir.path, "\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\nx\r\n1");
    EXPECT_EQ(result.err, "error: end of input\n");
    EXPECT_EQ(test::read_file(f.dir / "VelmoraWii_x.txt"),
              test::platform_lines(header("00000000", "00000", "x")));
}

// Both passes answer yes to the backup, and input runs out at the third path prompt. The files of
// both finished passes have to remain, each archive with its own backup and record.
TEST(DialogueTest, EndOfInputInALaterPassKeepsTheEarlierRunsFiles) {
    Fixture f;
    test::write_file(f.dir / "OTHER.PAC", "a small file is an archive too");
    const auto result = test::run_tool(
        f.dir.path, "\n1\n" + all_areas_off("one") + "OTHER.PAC\n1\n" + all_areas_off("two"));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "error: end of input\n");
    EXPECT_EQ(test::folder_entries(f.dir.path),
              (std::vector<std::string>{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora", "OTHER.PAC",
                                        "OTHER.PAC.backup", "OTHER.PAC.velmora", "VelmoraWii_one.txt",
                                        "VelmoraWii_two.txt"}));
    EXPECT_EQ(test::read_file(f.dir / "OTHER.PAC.backup"), "a small file is an archive too");
}

TEST(DialogueTest, FatalErrorsLeaveTheArchiveAndTheFolderAsTheyWere) {
    struct Case {
        std::string name;
        std::string answers;
        std::string error;
    };
    // Each script stops at the answer that fails. That the missing file and the folder give
    // "cannot read" instead of "end of input" shows that loading comes before the first area
    // question. In the last case the quote inside the answer is escaped as \x22, so it cannot be
    // taken for the closing quote of the message.
    const Case cases[] = {
        {"empty backup answer", "\n\n", "error: answer \"\" to \"" + BACKUP_PROMPT + "\" is not a whole number\n"},
        {"word as backup answer", "\nyes\n", "error: answer \"yes\" to \"" + BACKUP_PROMPT + "\" is not a whole number\n"},
        {"decimal backup answer", "\n1.0\n", "error: answer \"1.0\" to \"" + BACKUP_PROMPT + "\" is not a whole number\n"},
        {"end of input at the path", "", "error: end of input\n"},
        {"end of input at the backup", "\n", "error: end of input\n"},
        {"backup of a missing file", "NONE.PAC\n1\n", "error: cannot read NONE.PAC: No such file or directory\n"},
        {"missing file at load", "NONE.PAC\n0\n", "error: cannot read NONE.PAC: No such file or directory\n"},
        {"a folder at load", "sub\n0\n", "error: cannot read sub: Is a directory\n"},
        {"bad run answer", "\n0\n0\nyes\n",
         "error: answer \"yes\" to \"Allow Randomized Magic? [0-1]> \" is not a whole number\n"},
        {"comma decimal", "\n0\n1\n0\n1,5\n",
         "error: answer \"1,5\" to \"Equipment Strength Multiplier [0.05-2.00]> \" is not a number\n"},
        {"decimal price minimum", "\n0\n0\n0\n0\n0\n0\n0\n0\n1\n2.5\n",
         "error: answer \"2.5\" to \"Price Minimum Value [2-1000]> \" is not a whole number\n"},
        {"end of input at a run question", "\n0\n0\n0\n", "error: end of input\n"},
        {"end of input at the seed", "\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n", "error: end of input\n"},
        {"control bytes are shown escaped", "\n0\n0\n\x01\"\xff\n",
         "error: answer \"\\x01\\x22\\xFF\" to \"Allow Randomized Magic? [0-1]> \" is not a whole number\n"},
    };
    for (const Case& c : cases) {
        Fixture f;
        std::filesystem::create_directory(f.dir / "sub");
        // A backup of NONE.PAC would be written to this name. The failed read must come before the
        // old backup is touched, so its text has to survive.
        test::write_file(f.dir / "NONE.PAC.backup", "keep me");
        const auto result = test::run_tool(f.dir.path, c.answers);
        EXPECT_EQ(result.exit_code, 1) << c.name;
        EXPECT_EQ(result.err, c.error) << c.name;
        EXPECT_EQ(test::read_file(f.dir / "GAME.PAC"), f.archive) << c.name;
        EXPECT_EQ(test::read_file(f.dir / "NONE.PAC.backup"), "keep me") << c.name;
        // "sub" and the old backup were put there by the test; a record, a log or a
        // GAME.PAC.backup would show up as an extra entry.
        EXPECT_EQ(test::folder_entries(f.dir.path),
                  (std::vector<std::string>{"GAME.PAC", "NONE.PAC.backup", "sub"}))
            << c.name;
    }
}

// A seed that makes the log's name too long stops the run before the save:
// nothing is written, the record included.
TEST(DialogueTest, ALogNameTooLongStopsTheRunBeforeTheSave) {
    Fixture f;
    // With its prefix and ending the name would be 315 bytes long, above the 255 that common file
    // systems allow for one name.
    const std::string seed(300, 's');
    const auto result = test::run_tool(f.dir.path, "\n0\n" + all_areas_off(seed));
    EXPECT_EQ(result.exit_code, 1);
    // The name in the message is cut at 256 bytes.
    const std::string failed = "error: cannot write " + ("VelmoraWii_" + seed).substr(0, 256) + "...: ";
#ifdef _WIN32
    // Windows runtimes word the reason their own way.
    EXPECT_EQ(result.err.substr(0, failed.size()), failed);
    // Asks for at least one character of reason between the fixed start and the closing line
    // break.
    EXPECT_GT(result.err.size(), failed.size() + 1);
    EXPECT_EQ(result.err.back(), '\n');
#else
    EXPECT_EQ(result.err, failed + test::reason_text(std::errc::filename_too_long) + "\n");
#endif
    // Stdout ends at the last question, without a "Writing to GAME.PAC..." line, so the failure
    // comes before the save has begun.
    EXPECT_EQ(result.out, test::BANNER + PATH_PROMPT + BACKUP_PROMPT + PROMPTS_ALL_AREAS_OFF);
    EXPECT_EQ(test::read_file(f.dir / "GAME.PAC"), f.archive);
    EXPECT_EQ(test::folder_entries(f.dir.path), (std::vector<std::string>{"GAME.PAC"}));
}

}  // namespace
