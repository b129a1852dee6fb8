// The command line, end to end: the real binary started with arguments on
// synthetic archives. A settings file and a settings string must give the
// very archive and log that the dialogue gives with the same answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_maker.h"
#include "settings/presets.h"
#include "settings/settings_string.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// One fixed seed makes the archives of all tests start with the same bytes, so an Archive that no
// run has touched can serve as the reference for one that has been through the tool.
constexpr std::uint32_t ARCHIVE_SEED = 3;
const std::string PATH_PROMPT =
    "Type in path to game.pac file (or leave blank for 'GAME.PAC'). This will take a while to load.> ";

// The folder has to be declared before the path: members are initialised in declaration order, and
// the path is built from the folder.
struct Archive {
    test::TempDir dir;
    fs::path path = dir / "GAME.PAC";
    Archive() { archive_maker::make_archive(path.string(), ARCHIVE_SEED); }
};

// The last line of the tool's output that starts with `label`, without it.
std::string printed(const std::string& out, const std::string& label) {
    // The newline in front ties the label to the start of a line, so a label in the very first
    // line of the output is not found. The search runs from the end because the dialogue can print
    // a label more than once.
    const std::size_t at = out.rfind("\n" + label);
    if (at == std::string::npos) return "";
    const std::size_t start = at + 1 + label.size();
    // With no newline after the value, find gives npos, and the huge count that remains makes
    // substr take the rest of the text.
    return out.substr(start, out.find('\n', start) - start);
}

// Takes one character per area, in the order of the pointers below, and needs at least eight of
// them. "01010101" turns on magic, monsters, shops and prices; a character other than '1' turns
// its area off.
test::Answers areas(const std::string& on) {
    test::Answers a;
    std::string* switches[] = {&a.equip, &a.magic, &a.classes, &a.monsters,
                               &a.consumables, &a.shops, &a.drops, &a.prices};
    for (std::size_t i = 0; i < 8; ++i) *switches[i] = on[i] == '1' ? "1" : "0";
    return a;
}

struct Script {
    std::string name;
    test::Answers answers;
};

// Names and positions both matter to the tests: "every area off" is compared by name to expect a
// refusal, and the second entry is picked by its index for the round trip between string and file.
std::vector<Script> scripts() {
    std::vector<Script> list;
    list.push_back({"every area off", areas("00000000")});

    test::Answers all = areas("11111111");
    all.equip_shuffle = all.magic_shuffle = all.class_shuffle = all.monster_shuffle = "1";
    all.consumable_shuffle = "2";  // any number but 0 means yes here
    all.exploits = "1";
    all.equip_multiplier = "1.5";
    all.weapon_variance = "0.1";
    all.shield_variance = "1e-05";
    // This is the double that 0.1 + 0.2 gives, one step above 0.3. A settings file or string that
    // kept fewer digits would turn it into 0.3 and change the result.
    all.accessory_variance = "0.30000000000000004";
    all.magic_multiplier = "10";  // clamped to 2.0
    all.offense_variance = "-0";  // stays -0.0 in the log
    all.defense_variance = "nan";
    all.field_variance = "1e400";
    all.class_multiplier = "0.7";
    all.base_variance = "0.2";
    all.levelup_variance = "0.4";
    all.salary_variance = "0.6";
    all.capacity_variance = "0.8";
    all.monster_multiplier = "2.75";
    all.monster_variance = "0.123456789";
    all.price_minimum = "007";
    all.price_variance = "0.5";
    all.seed = "s\x80\xff seed";
    list.push_back({"every area, shuffles, odd decimals, exploits", all});

    test::Answers some = areas("01010101");
    some.magic_multiplier = "0.05";
    some.monster_multiplier = "3";
    some.price_minimum = "1000";
    some.consumable_shuffle = "1";  // not asked: consumables are off
    some.seed = "race 42";
    list.push_back({"every other area", some});

    test::Answers prices = areas("00001001");
    // Too large for a 64-bit integer, so the minimum has to survive the file and the string in the
    // same way as it does the dialogue.
    prices.price_minimum = "999999999999999999999";
    prices.price_variance = "0.75";
    prices.consumable_shuffle = "0";
    prices.seed = "prices";
    list.push_back({"consumable prices without their shuffle", prices});
    return list;
}

// A Windows command line is UTF-16, and Node.js reads its command line as
// UTF-8 text: a seed that is not UTF-8 cannot cross either.
bool byte_seeds_on_the_command_line() {
#ifdef _WIN32
    return false;
#else
    return !test::tool_is_node_build();
#endif
}

// The dialogue run is the reference: it yields the archive, the log, the settings file and the
// settings string. Both command lines then start from a fresh archive and must end with the same
// bytes and the same log.
TEST(CommandLineRunTest, SettingsFilesAndStringsGiveWhatTheDialogueGives) {
    for (Script script : scripts()) {
        // The byte 0x80 marks the one script whose seed is not UTF-8. The loop works on a copy of
        // the script, so the seed can be swapped for a UTF-8 one before the log name and both
        // command lines are built from it.
        if (!byte_seeds_on_the_command_line() && script.answers.seed.find('\x80') != std::string::npos)
            script.answers.seed = "s\xc3\xa9 seed";
        const std::string& seed = script.answers.seed;
        const std::string log_name = "VelmoraWii_" + seed + ".txt";

        Archive dialogue;
        const auto asked = test::run_tool(dialogue.dir.path, test::answer_script(script.answers),
                                          {"--print-settings", "--write-settings", "my settings.toml"});
        // After a finished pass the dialogue asks for the next archive, and the script has no more
        // answers, so this error is the normal end. Any other text means the reference is
        // unusable, and the test stops here.
        ASSERT_EQ(asked.err, "error: end of input\n") << script.name;
        const std::string settings = printed(asked.out, "Settings: ");
        EXPECT_EQ(settings.substr(0, 3), "v1-") << script.name;
        EXPECT_EQ(printed(asked.out, "Seed: "), seed) << script.name;
        const std::string file = test::read_file(dialogue.dir / "my settings.toml");
        const std::string log = test::read_log(dialogue.dir.path / test::utf8_path(log_name));

        const std::vector<std::vector<std::string>> command_lines = {
            {"--settings", "my settings.toml", "--seed", seed},
            {"GAME.PAC", "--settings-string", settings, "--seed=" + seed},
        };
        for (const auto& arguments : command_lines) {
            Archive other;
            // Written for the settings string too, so that the folder listing expected below is
            // the same for both command lines.
            test::write_file(other.dir / "my settings.toml", file);
            // The input is empty: a question would run into its end and show up in the error text,
            // so an empty error text also proves that nothing was asked.
            const auto run = test::run_tool(other.dir.path, "", arguments);
            // The dialogue takes a run with every area off; the command line refuses it.
            if (script.name == "every area off") {
                EXPECT_EQ(run.exit_code, 1) << arguments[0];
                EXPECT_EQ(run.err, "error: nothing to randomize: every area is off; choose a preset or turn an area on\n");
                EXPECT_EQ(test::folder_entries(other.dir.path),
                          (std::vector<std::string>{"GAME.PAC", "my settings.toml"}));
                continue;
            }
            EXPECT_EQ(run.exit_code, 0) << script.name << " " << arguments[0] << ": " << run.err;
            EXPECT_EQ(run.err, "") << script.name;
            EXPECT_EQ(test::file_difference(other.path, dialogue.path), "") << script.name << " " << arguments[0];
            EXPECT_EQ(test::read_log(other.dir.path / test::utf8_path(log_name)), log) << script.name << " " << arguments[0];
            // The last three lines are ready to share, and the check code is
            // the one the archive now gives and the dialogue printed.
            const auto check = test::run_tool(other.dir.path, "", {"--check"});
            EXPECT_EQ(check.exit_code, 0) << script.name << ": " << check.err;
            const std::string code = printed(asked.out, "Check: ");
            EXPECT_EQ(check.out, "Check: " + code + "\n") << script.name;
            const std::string tail = "Settings: " + settings + "\nSeed: " + seed + "\nCheck: " + code + "\n";
            // The min keeps the subtraction from wrapping. If the output has 10 characters and the
            // tail 60, the start is 10 - 10 = 0, and the comparison fails with the short output
            // shown instead of substr throwing.
            EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), tail.size())), tail)
                << script.name;
        }
    }
}

TEST(CommandLineRunTest, APresetRunsAsItsSettingsString) {
    for (const char* preset : {"gentle", "wild"}) {
        // Two archives are needed because a run changes the one it works on, and both runs must
        // start from the same bytes.
        Archive by_name, by_string;
        const auto named = test::run_tool(by_name.dir.path, "", {"--preset", preset, "--seed", "race42"});
        ASSERT_EQ(named.exit_code, 0) << preset << ": " << named.err;
        const std::string settings = printed(named.out, "Settings: ");
        // The expected string comes from the preset code linked into this test, so the binary and
        // the library have to agree on what the preset means.
        EXPECT_EQ(settings, encode_settings(preset_settings(preset)));
        const auto given = test::run_tool(by_string.dir.path, "", {"--settings-string", settings, "--seed", "race42"});
        ASSERT_EQ(given.exit_code, 0) << preset << ": " << given.err;
        EXPECT_EQ(named.out, given.out) << preset;
        EXPECT_EQ(test::file_difference(by_name.path, by_string.path), "") << preset;
        EXPECT_EQ(test::read_log(by_name.dir / "VelmoraWii_race42.txt"),
                  test::read_log(by_string.dir / "VelmoraWii_race42.txt"))
            << preset;
    }
}

TEST(CommandLineRunTest, AStringMakesAFileThatMakesTheSameString) {
    // Takes the string from the script with all areas on and the oddest decimals, where a loss in
    // either format is most likely to show. The dialogue runs on an archive of its own, apart from
    // the one used below.
    const std::string settings = [] {
        Archive a;
        const auto run = test::run_tool(a.dir.path, test::answer_script(scripts()[1].answers), {"--print-settings"});
        return printed(run.out, "Settings: ");
    }();
    Archive a;
    const auto to_file = test::run_tool(
        a.dir.path, "", {"--settings-string", settings, "--dry-run", "--no-log", "--write-settings", "a.toml"});
    EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
    const auto back = test::run_tool(a.dir.path, "",
                                     {"--settings", "a.toml", "--dry-run", "--no-log", "--write-settings", "b.toml"});
    EXPECT_EQ(back.exit_code, 0) << back.err;
    EXPECT_EQ(printed(back.out, "Settings: "), settings);
    EXPECT_EQ(test::read_file(a.dir / "b.toml"), test::read_file(a.dir / "a.toml"));
}

TEST(CommandLineRunTest, UsageErrorsExitWithTwoAndTouchNothing) {
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        std::string file;  // written as settings.toml first, when not empty
        std::string error;
    };
    // The error is the whole text on the error stream, newline included. For a settings file it
    // names the line at fault: speed = 2 comes after the section header and the enabled key, hence
    // settings.toml:3.
    const Case cases[] = {
        {"unknown option", {"--frobnicate"}, "", "error: unknown option --frobnicate (try --help)\n"},
        {"missing value", {"--settings-string"}, "", "error: --settings-string needs a value (try --help)\n"},
        {"two archives", {"GAME.PAC", "OTHER.PAC"}, "",
         "error: two archives given: GAME.PAC and OTHER.PAC (try --help)\n"},
        {"unknown key", {"--settings", "settings.toml"}, "[equipment]\nenabled = true\nspeed = 2\n",
         "error: settings.toml:3: unknown key equipment.speed (try --help)\n"},
        {"wrong type", {"--settings", "settings.toml"}, "[prices]\nenabled = true\nminimum = 2.5\n",
         "error: settings.toml:3: prices.minimum must be a whole number (try --help)\n"},
        {"newer string version", {"--settings-string", "v2-AAAA"}, "",
         "error: settings string of format version 2; this version of velmora-randomizer reads version 1; "
         "get a newer release (try --help)\n"},
    };
    const Archive original;
    for (const Case& c : cases) {
        Archive a;
        if (!c.file.empty()) test::write_file(a.dir / "settings.toml", c.file);
        // Listed after the settings file is written, so that file counts as already there and just
        // what the run adds or removes makes a difference.
        const Names entries = test::folder_entries(a.dir.path);
        const auto run = test::run_tool(a.dir.path, "", c.arguments);
        EXPECT_EQ(run.exit_code, 2) << c.name;
        EXPECT_EQ(run.err, c.error) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(test::file_difference(a.path, original.path), "") << c.name;
        EXPECT_EQ(test::folder_entries(a.dir.path), entries) << c.name;
    }
}

// A report, a settings file or a log named like the archive, or like a file
// it needs, would replace it: the run stops before writing anything.
TEST(CommandLineRunTest, NoOutputFileReplacesTheArchive) {
    const Archive original;
    struct Case {
        std::string name;
        std::string archive;
        std::vector<std::string> arguments;
        std::string error;
    };
    // The second case spells its path with a leading "./" while the error names the plain file:
    // the check must see that two spellings lead to the same file.
    const Case cases[] = {
        {"a report", "GAME.PAC", {"GAME.PAC", "--report", "GAME.PAC"},
         "error: will not write GAME.PAC: it is GAME.PAC, which the archive needs\n"},
        {"a settings file", "GAME.PAC", {"GAME.PAC", "--write-settings", "./GAME.PAC.velmora"},
         "error: will not write ./GAME.PAC.velmora: it is GAME.PAC.velmora, which the archive needs\n"},
        // The log of the seed "GAME.PAC" takes the archive's name here.
        {"the log", "VelmoraWii_GAME.PAC.txt", {"VelmoraWii_GAME.PAC.txt"},
         "error: will not write VelmoraWii_GAME.PAC.txt: it is VelmoraWii_GAME.PAC.txt, which the archive "
         "needs\n"},
    };
    // Every area off, the seed GAME.PAC, and the log asked for or not.
    const auto areas_off = [](const std::string& log) { return "0\n0\n0\n0\n0\n0\n0\n0\n0\nGAME.PAC\n" + log + "\n"; };
    for (const Case& c : cases) {
        Archive a;
        fs::rename(a.path, a.dir / c.archive);
        // Has to come before the listing, so that the record belongs to the files already there.
        // Its log answer is 0, which leaves no log behind, and with all areas off the archive
        // keeps its original bytes.
        test::run_tool(a.dir.path, c.archive + "\n0\n" + areas_off("0"));  // a first run makes the record
        const Names entries = test::folder_entries(a.dir.path);
        // The archive is now an argument, so the input starts with the 0 that followed the path in
        // the first run.
        const auto run = test::run_tool(a.dir.path, "0\n" + areas_off("1"), c.arguments);
        EXPECT_EQ(run.exit_code, 1) << c.name;
        EXPECT_EQ(run.err, c.error) << c.name;
        EXPECT_EQ(test::folder_entries(a.dir.path), entries) << c.name;
        EXPECT_EQ(test::file_difference(a.dir / c.archive, original.path), "") << c.name;
    }
}

TEST(CommandLineRunTest, ADryRunWritesOnlyTheLogAndRestoreGivesTheOriginalBack) {
    Archive original, a;
    test::write_file(a.dir / "equipment.toml", "[equipment]\nenabled = true\nweapon_variance = 0.5\n");
    const auto dry = test::run_tool(a.dir.path, "", {"--settings", "equipment.toml", "--seed", "d", "--dry-run",
                                                     "--report", "r.html", "--spoiler-json", "s.json"});
    EXPECT_EQ(dry.exit_code, 0) << dry.err;
    EXPECT_NE(dry.out.find("Dry run: the archive was not written.\n"), std::string::npos);
    EXPECT_EQ(test::file_difference(a.path, original.path), "");
    // GAME.PAC.velmora is missing from this list on purpose: a dry run must not leave a record of
    // original tables, since it saves nothing.
    EXPECT_EQ(test::folder_entries(a.dir.path),
              (Names{"GAME.PAC", "VelmoraWii_d.txt", "equipment.toml", "r.html", "s.json"}));
    // The reports of the run: its weapons, in the page and in the spoiler file.
    EXPECT_NE(test::read_file(a.dir / "r.html").find(">Weapons<"), std::string::npos);
    const std::string spoiler = test::read_file(a.dir / "s.json");
    EXPECT_NE(spoiler.find("\"seed\": \"d\""), std::string::npos);
    EXPECT_NE(spoiler.find("\"table\": \"Weapons\""), std::string::npos);
    const std::string dry_log = test::read_file(a.dir / "VelmoraWii_d.txt");

    const auto saved = test::run_tool(a.dir.path, "", {"--settings", "equipment.toml", "--seed", "d", "--backup"});
    EXPECT_EQ(saved.exit_code, 0) << saved.err;
    // Without a real change here, the comparison after the restore would pass even if the restore
    // did nothing.
    EXPECT_NE(test::file_difference(a.path, original.path), "");
    EXPECT_EQ(test::read_file(a.dir / "VelmoraWii_d.txt"), dry_log);  // what the dry run showed
    EXPECT_EQ(test::file_difference(a.dir / "GAME.PAC.backup", original.path), "");
    const auto restore = test::run_tool(a.dir.path, "", {"--restore"});
    EXPECT_EQ(restore.exit_code, 0) << restore.err;
    EXPECT_EQ(restore.out, "Restoring the original tables of GAME.PAC...\nDone.\n");
    EXPECT_EQ(test::file_difference(a.path, original.path), "");
    const auto again = test::run_tool(a.dir.path, "", {"--restore"});
    EXPECT_EQ(again.out, "GAME.PAC holds its original tables already.\n");

    // A fresh archive that was never saved has no record to restore from, which is a failure with
    // code 1, unlike the second restore above, which just reports that there is nothing to do.
    Archive never;
    const auto nothing = test::run_tool(never.dir.path, "", {"--restore"});
    EXPECT_EQ(nothing.exit_code, 1);
    EXPECT_EQ(nothing.err,
              "error: GAME.PAC has no record of its original tables (GAME.PAC.velmora): this tool has not "
              "saved it, or the record was moved away; nothing was restored\n");
}

TEST(CommandLineRunTest, AnArchiveArgumentTakesThePlaceOfTheFirstPathQuestion) {
    Archive a;
    test::write_file(a.dir / "OTHER.PAC", "a small file is an archive too");
    const std::string off = "0\n0\n0\n0\n0\n0\n0\n0\n0\nseed\n0\n";
    // The first pass starts at the 0 after the path question, since the argument has answered that
    // one. The second pass reads OTHER.PAC as its path, and the third path question meets the end
    // of the input, hence exit code 1.
    const auto run = test::run_tool(a.dir.path, "0\n" + off + "OTHER.PAC\n0\n" + off, {"GAME.PAC"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "error: end of input\n");
    const std::string banner_then_archive = test::BANNER + "Archive: GAME.PAC\n";
    EXPECT_EQ(run.out.substr(0, banner_then_archive.size()), banner_then_archive);
    // "Done.\n" is 6 characters long, so the first prompt must begin right where the first pass
    // ends. A prompt shown earlier would be found first and break the equality, and so would a
    // missing prompt.
    EXPECT_EQ(run.out.find(PATH_PROMPT), run.out.find("Done.\n") + 6);  // the second pass asks
    // Both passes leave a record although all their areas are off, and the final 0 of each pass
    // means no log appears.
    EXPECT_EQ(test::folder_entries(a.dir.path),
              (Names{"GAME.PAC", "GAME.PAC.velmora", "OTHER.PAC", "OTHER.PAC.velmora"}));

    const auto help = test::run_tool(a.dir.path, "", {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--settings-string TEXT"), std::string::npos);
    const auto version = test::run_tool(a.dir.path, "", {"-V"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "velmora-randomizer 1.6\n");
}

}  // namespace
