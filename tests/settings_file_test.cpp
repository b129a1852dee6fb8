/*
 * Checks the TOML side of the settings: writing RunOptions as text, parsing text back, and reading
 * a file from disk. Each test builds settings or a piece of TOML, passes it through
 * settings_file_text, parse_settings_text or read_settings_file, and compares the outcome as text,
 * mostly with dump, so that a failure shows the field that differs. Bad content is expected as a
 * UsageError that names the file and line, an unreadable path as a FatalError. The sample settings
 * and comparison helpers come from settings_cases.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/settings_file.h"
#include "settings/settings_string.h"
#include "base/fatal.h"
#include "settings/usage_error.h"
#include "settings_cases.h"
#include "test_support.h"

namespace {

using namespace settings_cases;
using settings_cases::nan;  // not the C library's nan()

// Goes round twice: settings to file to settings, then from what was read through the settings
// string and back to a file. A value that the string codec dropped or altered would show up as a
// different file.
TEST(SettingsFileTest, FilesRoundTripThroughStringsByteForByte) {
    for (const SettingsCase& c : SETTINGS_CASES) {
        const RunOptions settings = settings_of(c);
        const std::string file = settings_file_text(settings);
        const RunOptions read = parse_settings_text(file, "settings.toml");
        // Nans compare alike because TOML text has no place for a nan's payload; other doubles
        // must still match bit for bit. The expected side passes through settings_that_count,
        // since the file does not keep what does not count.
        EXPECT_EQ(dump(read, Nans::alike), dump(settings_that_count(settings), Nans::alike))
            << c.name << "\n" << file;
        EXPECT_EQ(settings_file_text(decode_settings(encode_settings(read))), file) << c.name;
    }
}

// Pins the whole file, comments and blank lines included. The round trips cannot notice a changed
// wording, key order or number format, because the writer and the parser would still agree with
// each other.
TEST(SettingsFileTest, PinnedFileShowsEveryKey) {
    RunOptions o;
    // 0.30000000000000004 needs all 17 digits: cut to 0.3 it would read back as a different
    // double.
    o.equipment = {true, true, 1.0, 0.5, 1e-05, 0.30000000000000004};
    o.monsters = {true, false, 3.0, -0.0};
    // The consumables' shuffle is written as true because prices are enabled below; without them
    // it would not count.
    o.consumables = {true, true};
    o.drops.enabled = true;
    o.prices = {true, 7, nan};
    o.exploits = true;
    const std::string expected =
        "# Settings of velmora-randomizer, one key for each question of the dialogue:\n"
        "#   velmora-randomizer GAME.PAC --settings THIS_FILE --seed SEED\n"
        "# A key left out takes its default: enabled, shuffle and exploits false,\n"
        "# multipliers 1.0, variances 0.0, minimum 2. An area's other keys count only\n"
        "# when it is enabled. \"shuffle\" draws values afresh instead of varying them.\n"
        "# A value out of its range is brought to the nearest end.\n"
        "\n"
        "exploits = true\n"
        "\n"
        "[equipment]  # multiplier 0.05 to 2.0, variances 0.0 to 1.0\n"
        "enabled = true\n"
        "shuffle = true\n"
        "multiplier = 1.0\n"
        "weapon_variance = 0.5\n"
        "shield_variance = 1e-05\n"
        "accessory_variance = 0.30000000000000004\n"
        "\n"
        "[magic]  # multiplier 0.05 to 2.0, variances 0.0 to 1.0\n"
        "enabled = false\n"
        "shuffle = false\n"
        "multiplier = 1.0\n"
        "offense_variance = 0.0\n"
        "defense_variance = 0.0\n"
        "field_variance = 0.0\n"
        "\n"
        "[classes]  # multiplier 0.25 to 3.0 (not inventory capacity), variances 0.0 to 1.0\n"
        "enabled = false\n"
        "shuffle = false\n"
        "multiplier = 1.0\n"
        "base_variance = 0.0\n"
        "levelup_variance = 0.0\n"
        "salary_variance = 0.0\n"
        "capacity_variance = 0.0\n"
        "\n"
        "[monsters]  # multiplier 0.25 to 3.0, variance 0.0 to 1.0\n"
        "enabled = true\n"
        "shuffle = false\n"
        "multiplier = 3.0\n"
        "variance = -0.0\n"
        "\n"
        "[consumables]  # shuffle: consumable item prices, only with [prices] enabled too\n"
        "enabled = true\n"
        "shuffle = true\n"
        "\n"
        "[shops]\n"
        "enabled = false\n"
        "\n"
        "[drops]\n"
        "enabled = true\n"
        "\n"
        "[prices]  # minimum 2 to 1000, variance 0.0 to 1.0\n"
        "enabled = true\n"
        "minimum = 7\n"
        "variance = nan\n";
    // Areas left off, such as magic and classes, are still written with their defaults.
    EXPECT_EQ(settings_file_text(o), expected);
}

// Spells the defaults out instead of taking them from RunOptions, so a default changed there fails
// here until the file's header comment and this list are brought in line.
TEST(SettingsFileTest, KeysLeftOutTakeTheirDefaults) {
    RunOptions expected;
    expected.equipment = {true, false, 1.0, 0.0, 0.0, 0.0};
    expected.magic = {true, false, 1.0, 0.0, 0.0, 0.0};
    expected.classes = {true, false, 1.0, 0.0, 0.0, 0.0, 0.0};
    expected.monsters = {true, false, 1.0, 0.0};
    expected.prices = {true, 2, 0.0};
    EXPECT_EQ(dump(parse_settings_text("[equipment]\nenabled = true\n[magic]\nenabled = true\n"
                                       "[classes]\nenabled = true\n[monsters]\nenabled = true\n"
                                       "[prices]\nenabled = true\n",
                                       "settings.toml")),
              dump(expected));
    // An empty text is valid TOML and means the same as no answers at all.
    EXPECT_EQ(dump(parse_settings_text("", "settings.toml")), dump(RunOptions{}));
}

// Values are kept as given, without clamping: a multiplier of 7.5 stays 7.5 although the file's
// own comment gives 3.0 as the upper end. The parser only drops what does not count.
TEST(SettingsFileTest, ValuesAreTakenAsTheDialogueTakesAnswers) {
    const std::string text =
        "exploits = true\n"
        "equipment = { enabled = true, multiplier = 2, weapon_variance = -0.0, shield_variance = 1e400 }\n"
        "[magic]\nenabled = false\nshuffle = true\nmultiplier = 1.5\n"  // off: its keys count for nothing
        "[monsters]\nenabled = true\nshuffle = true\nmultiplier = 7.5\nvariance = -inf\n"
        "[consumables]\nenabled = true\nshuffle = true\n"  // without prices: no shuffle
        "[shops]\nenabled = true\n"
        "[prices]\nenabled = false\nminimum = 5000\n";
    // 1e400 is out of a double's range: toml++ refuses it, as a malformed number.
    EXPECT_THROW(parse_settings_text(text, "s.toml"), UsageError);

    // What should be left of the text: 2 read as the double 2.0, magic back at its defaults, the
    // consumables' shuffle gone, and the minimum of 5000 gone with the disabled prices.
    RunOptions expected;
    expected.exploits = true;
    expected.equipment = {true, false, 2.0, -0.0, inf, 0.0};
    expected.monsters = {true, true, 7.5, -inf};
    expected.consumables = {true, false};
    expected.shops.enabled = true;
    std::string in_range = text;
    // The 5 is the length of "1e400". With inf in its place the rest of the text is valid, which
    // shows that the number alone caused the refusal above.
    in_range.replace(in_range.find("1e400"), 5, "inf");
    EXPECT_EQ(dump(parse_settings_text(in_range, "s.toml")), dump(expected));

    // The counterpart: with prices enabled, the minimum, the variance below zero and the
    // consumables' shuffle all stay.
    expected = RunOptions{};
    expected.prices = {true, 5000, -3.5};
    expected.consumables = {true, true};
    EXPECT_EQ(dump(parse_settings_text("[prices]\nenabled = true\nminimum = 5000\nvariance = -3.5\n"
                                       "[consumables]\nenabled = true\nshuffle = true\n",
                                       "s.toml")),
              dump(expected));
}

// The whole message is compared, so the line number, the dotted key and the wording are all fixed
// here.
TEST(SettingsFileTest, RefusesWhatItDoesNotKnowNamingFileLineAndKey) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Types are checked even in an area that is off, as with magic.shuffle. No value is converted
    // to fit: 1 is not true, and 2e3 is a float in TOML although its value is whole. A control
    // character in a key is shown escaped.
    const Case cases[] = {
        {"exploits = 1\n", "settings.toml:1: exploits must be true or false"},
        {"\n[equipment]\nenabled = \"yes\"\n", "settings.toml:3: equipment.enabled must be true or false"},
        {"[magic]\nenabled = false\nshuffle = 0\n", "settings.toml:3: magic.shuffle must be true or false"},
        {"[classes]\nmultiplier = \"high\"\n", "settings.toml:2: classes.multiplier must be a number"},
        {"[monsters]\nvariance = [0.5]\n", "settings.toml:2: monsters.variance must be a number"},
        {"[prices]\nenabled = true\nminimum = 2.5\n", "settings.toml:3: prices.minimum must be a whole number"},
        {"[prices]\nminimum = 2e3\n", "settings.toml:2: prices.minimum must be a whole number"},
        {"[classes]\nenabled = true\n\n\n\n\nspeed = 3\n", "settings.toml:7: unknown key classes.speed"},
        {"[shops]\nenabled = true\nshuffle = true\n", "settings.toml:3: unknown key shops.shuffle"},
        {"speed = 3\n", "settings.toml:1: unknown key speed"},
        {"exploits = false\n[speed]\n", "settings.toml:2: unknown table [speed]"},
        {"[equipment.extra]\nx = 1\n", "settings.toml:1: unknown table [equipment.extra]"},
        {"[[drops]]\nenabled = true\n", "settings.toml:1: drops must be a table"},
        {"equipment = true\n", "settings.toml:1: equipment must be a table"},
        {"[equipment.enabled]\n", "settings.toml:1: equipment.enabled must be true or false"},
        {"\"bad\\u0001key\" = 1\n", "settings.toml:1: unknown key bad\\x01key"},
    };
    for (const Case& c : cases) {
        try {
            parse_settings_text(c.text, "settings.toml");
            // Reached when nothing was thrown. It records the failure and lets the loop go on to
            // the remaining cases.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message, c.message) << c.text;
        }
    }
}

// Only the start of the message is fixed, as the rest is worded by toml++.
TEST(SettingsFileTest, MalformedTomlIsRefusedWithTheParsersWords) {
    struct Case {
        std::string text;
        std::string where;  // the start of the message
    };
    const Case cases[] = {
        {"[equipment\nenabled = true\n", "my settings.toml:1: "},
        {"exploits = false\n\n[prices]\nenabled = true\nenabled = false\n", "my settings.toml:5: "},
        {"exploits = yes\n", "my settings.toml:1: "},
        {"[shops]\nenabled = true\n[shops]\n", "my settings.toml:3: "},
        {"exploits = \"\xff\"\n", "my settings.toml:1: "},
    };
    for (const Case& c : cases) {
        try {
            parse_settings_text(c.text, "my settings.toml");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message.substr(0, c.where.size()), c.where) << error.message;
            // At least six characters must follow the position, and all on one line, so that the
            // parser's reason is really passed on.
            EXPECT_GT(error.message.size(), c.where.size() + 5) << error.message;
            EXPECT_EQ(error.message.find('\n'), std::string::npos) << error.message;
        }
    }
}

TEST(SettingsFileTest, ReadsAFileAndNamesItInErrors) {
    test::TempDir folder;
    const auto good = folder / "race.toml";
    test::write_file(good, settings_file_text(every_area_on(1.0, 0.5)));
    EXPECT_EQ(dump(read_settings_file(good.string())), dump(every_area_on(1.0, 0.5)));

    // Paths are UTF-8 text, on Windows too.
    const auto accented = folder.path / std::filesystem::path(u8"r\u00e9glages de course.toml");
    test::write_file(accented, "[shops]\nenabled = true\n");
    // u8string gives char8_t, a type of its own in C++20, so the bytes are copied into a
    // std::string. On Windows string() would convert to the native narrow encoding instead.
    const std::u8string utf8 = accented.u8string();
    EXPECT_TRUE(read_settings_file(std::string(utf8.begin(), utf8.end())).shops.enabled);

    const auto bad = folder / "bad.toml";
    test::write_file(bad, "[drops]\nenabled = 1\n");
    try {
        read_settings_file(bad.string());
        ADD_FAILURE() << "accepted " << bad;
    } catch (const UsageError& error) {
        EXPECT_EQ(error.message, bad.string() + ":2: drops.enabled must be true or false");
    }

    // One path does not exist and the other is a folder; neither can be read as a file.
    for (const auto& unreadable : {folder / "missing.toml", folder.path}) {
        try {
            read_settings_file(unreadable.string());
            ADD_FAILURE() << "read " << unreadable;
        } catch (const FatalError& error) {
            // The reason after the colon is not pinned, merely required to be there.
            const std::string start = "cannot read " + unreadable.string() + ": ";
            EXPECT_EQ(error.message.substr(0, start.size()), start) << error.message;
            EXPECT_GT(error.message.size(), start.size()) << error.message;
        }
    }
}

}  // namespace
