/*
 * Checks both written forms of the settings against each other: the short settings string and the
 * TOML file. The helpers come first: dump turns a RunOptions into comparable text, every_area_on
 * builds a full one, and SETTINGS_CASES lists samples that the round trip tests of both forms
 * share. Each sample goes out through encode_settings or settings_file_text and comes back through
 * decode_settings or parse_settings_text, and the dumps are compared. Other tests pin the exact
 * output, the defaults and the message of each refusal, where UsageError stands for bad content
 * and FatalError for a file that cannot be read.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "settings/settings_file.h"
#include "settings/settings_string.h"
#include "base/fatal.h"
#include "test_support.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// Declared in this namespace, so the plain name finds this value before the C library's function
// nan().
const double nan = std::numeric_limits<double>::quiet_NaN();

// A double shown with its bits, so that -0.0 and the sign and payload of a
// nan are told apart; in text, as in a settings file, every nan is the same.
enum class Nans { by_bits, alike };

std::string bits(double value, Nans nans) {
    // Must come before the formatting, which would show the sign and payload that this mode is
    // meant to ignore.
    if (nans == Nans::alike && std::isnan(value)) return "nan";
    char text[40];
    // Prints the value in hexadecimal floating point and then its 64 bits. For -0.0 the second
    // part is 8000000000000000, for 0.0 it is all zeros. The cast makes the argument match %llx
    // whatever type uint64_t is.
    std::snprintf(text, sizeof text, "%a/%016llx", value,
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
    return text;
}

// Every field of the settings, one per line, for comparisons that show the
// field that differs.
std::string dump(const RunOptions& o, Nans nans = Nans::by_bits) {
    // A field added to RunOptions has to be added here as well, or the tests in this file will not
    // notice when it gets lost.
    std::string text;
    const auto flag = [&text](const char* name, bool value) {
        text += std::string(name) + "=" + (value ? "true" : "false") + "\n";
    };
    // Captures nans by value, so one dump treats all its decimals the same way.
    const auto decimal = [&text, nans](const char* name, double value) {
        text += std::string(name) + "=" + bits(value, nans) + "\n";
    };
    flag("equipment.enabled", o.equipment.enabled);
    flag("equipment.shuffle", o.equipment.shuffle);
    decimal("equipment.multiplier", o.equipment.multiplier);
    decimal("equipment.weapon_variance", o.equipment.weapon_variance);
    decimal("equipment.shield_variance", o.equipment.shield_variance);
    decimal("equipment.accessory_variance", o.equipment.accessory_variance);
    flag("magic.enabled", o.magic.enabled);
    flag("magic.shuffle", o.magic.shuffle);
    decimal("magic.multiplier", o.magic.multiplier);
    decimal("magic.offense_variance", o.magic.offense_variance);
    decimal("magic.defense_variance", o.magic.defense_variance);
    decimal("magic.field_variance", o.magic.field_variance);
    flag("classes.enabled", o.classes.enabled);
    flag("classes.shuffle", o.classes.shuffle);
    decimal("classes.multiplier", o.classes.multiplier);
    decimal("classes.base_variance", o.classes.base_variance);
    decimal("classes.levelup_variance", o.classes.levelup_variance);
    decimal("classes.salary_variance", o.classes.salary_variance);
    decimal("classes.capacity_variance", o.classes.capacity_variance);
    flag("monsters.enabled", o.monsters.enabled);
    flag("monsters.shuffle", o.monsters.shuffle);
    decimal("monsters.multiplier", o.monsters.multiplier);
    decimal("monsters.variance", o.monsters.variance);
    flag("consumables.enabled", o.consumables.enabled);
    flag("consumables.shuffle", o.consumables.shuffle);
    flag("shops.enabled", o.shops.enabled);
    flag("drops.enabled", o.drops.enabled);
    flag("prices.enabled", o.prices.enabled);
    // A whole number, printed in full: going through a double would blur minimums near the ends of
    // the 64-bit range.
    text += "prices.minimum=" + std::to_string(o.prices.minimum) + "\n";
    decimal("prices.variance", o.prices.variance);
    flag("exploits", o.exploits);
    // The seed and save_log are not carried by the settings string. Listing them lets a test see
    // that they are back at their defaults after decoding.
    text += "seed=" + o.seed + "\n";
    flag("save_log", o.save_log);
    return text;
}

// The shuffles and exploits stay off. The braces fill the members in the order of their
// declaration, so reordering a struct would move these values without an error wherever the types
// still convert.
RunOptions every_area_on(double multiplier, double variance) {
    RunOptions o;
    o.equipment = {true, false, multiplier, variance, variance, variance};
    o.magic = {true, false, multiplier, variance, variance, variance};
    o.classes = {true, false, multiplier, variance, variance, variance, variance};
    o.monsters = {true, false, multiplier, variance};
    o.consumables = {true, false};
    o.shops.enabled = true;
    o.drops.enabled = true;
    // 2 is the default minimum, so it does not depend on the arguments.
    o.prices = {true, 2, variance};
    return o;
}

// One sample: a name for failure messages and a function that alters default settings, so a case
// states just what differs from the defaults.
struct SettingsCase {
    const char* name;
    std::function<void(RunOptions&)> change;
};

// Starts from fresh settings at each call, so a case cannot see what another one changed.
RunOptions settings_of(const SettingsCase& c) {
    RunOptions o;
    c.change(o);
    return o;
}

// Areas on and off, shuffles, exploits, each area alone, price minimums, and
// decimals that only an exact encoding keeps: values as answered (before the
// run clamps them) as well as clamped ones.
const SettingsCase SETTINGS_CASES[] = {
    {"all off", [](RunOptions&) {}},
    {"every area on", [](RunOptions& o) { o = every_area_on(1.0, 0.5); }},
    {"every area and shuffle on, exploits",
     [](RunOptions& o) {
         // Assigns the whole struct, so it has to come before the shuffles and exploits, which it
         // would otherwise reset.
         o = every_area_on(2.0, 1.0);
         o.equipment.shuffle = o.magic.shuffle = o.classes.shuffle = o.monsters.shuffle = true;
         // Counts because every_area_on enabled both consumables and prices. The string round trip
         // expects a sample back unchanged, so a case may set only what counts: no values in an
         // area that is off, and no such shuffle without prices.
         o.consumables.shuffle = true;
         o.exploits = true;
     }},
    {"equipment alone", [](RunOptions& o) { o.equipment = {true, true, 0.05, 0.1, 0.2, 0.3}; }},
    {"magic alone", [](RunOptions& o) { o.magic = {true, false, 1.75, 1e-05, 0.0, 1.0}; }},
    {"classes alone",
     [](RunOptions& o) { o.classes = {true, true, 0.25, 0.30000000000000004, 0.7, 0.01, 0.999}; }},
    {"monsters alone", [](RunOptions& o) { o.monsters = {true, true, 3.0, 0.125}; }},
    {"consumables alone", [](RunOptions& o) { o.consumables.enabled = true; }},
    {"shops alone", [](RunOptions& o) { o.shops.enabled = true; }},
    {"drops alone", [](RunOptions& o) { o.drops.enabled = true; }},
    {"prices alone, minimum 7", [](RunOptions& o) { o.prices = {true, 7, 0.25}; }},
    {"prices with minimum 1000 and shuffled consumables",
     [](RunOptions& o) {
         // 1000 is the upper end of the minimum that the settings file names.
         o.prices = {true, 1000, 0.0};
         o.consumables = {true, true};
     }},
    {"exploits alone", [](RunOptions& o) { o.exploits = true; }},
    {"answers before clamping",
     [](RunOptions& o) {
         // -0.0 tests the sign of a zero, -1.5 a variance below its range, and 1e300 and 5e-324
         // very large and very small powers of ten; 5e-324 is the smallest double above zero.
         o.equipment = {true, false, -0.0, -1.5, 1e300, 5e-324};
         // 123456789.125 is exact in binary but needs twelve digits, more than the six that printf
         // and streams give by default.
         o.monsters = {true, false, 123456789.125, -7.0};
         // The lowest 64-bit value, written as a subtraction because 9223372036854775808 does not
         // fit a signed 64-bit literal before the minus is applied.
         o.prices = {true, -9223372036854775807 - 1, -0.0};
     }},
    {"nan, inf and the extremes",
     [](RunOptions& o) {
         // The minus flips the sign bit of the nan, so the two nans differ by bits and the string
         // has to keep them apart.
         o.magic = {true, true, nan, -nan, inf, -inf};
         // Here min() is the smallest normal double above zero; the most negative one is lowest().
         // The bit pattern is a nan with a payload of its own, and 0.1 + 0.2 is
         // 0.30000000000000004, not 0.3.
         o.classes = {true, false, std::numeric_limits<double>::max(),
                      std::numeric_limits<double>::lowest(), std::numeric_limits<double>::min(),
                      std::bit_cast<double>(std::uint64_t{0x7ff4000000000abcULL}), 0.1 + 0.2};
         o.prices = {true, 9223372036854775807, nan};
     }},
};

// The strict round trip: dump shows bits by default, so even the payload of a nan has to come
// back.
TEST(SettingsStringTest, SettingsRoundTripExactly) {
    for (const SettingsCase& c : SETTINGS_CASES) {
        const RunOptions settings = settings_of(c);
        const std::string text = encode_settings(settings);
        const RunOptions decoded = decode_settings(text);
        EXPECT_EQ(dump(decoded), dump(settings)) << c.name << ": " << text;
        // A second encoding must match the first, which shows that decoding loses nothing the
        // encoder looks at.
        EXPECT_EQ(encode_settings(decoded), text) << c.name;
        // The prefix and the body use letters, digits, '-' and '_' alone, so the string holds no
        // blanks or quotes.
        EXPECT_EQ(text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"),
                  std::string::npos)
            << c.name << ": " << text;
    }
}

// Holds the byte format itself in place. If the encoder and decoder changed in step, the round
// trips would pass, yet strings made earlier would no longer mean the same.
TEST(SettingsStringTest, PinnedStringsShowTheFormat) {
    struct Case {
        const char* name;
        RunOptions settings;
        std::string text;
    };
    RunOptions equipment;
    equipment.equipment = {true, false, 1.0, 0.5, 0.5, 0.5};  // 00 01, then 04 05 three times
    RunOptions raw_nan;
    raw_nan.monsters = {true, false, 1.0, nan};  // 02 and the nan's eight bytes
    const Case cases[] = {
        {"all off", RunOptions{}, "v1-AAA"},
        {"equipment", equipment, "v1-AQAAAQQFBAUEBQ"},
        {"nan kept raw", raw_nan, "v1-CAAAAQIAAAAAAAD4fw"},
        {"every area on", every_area_on(1.0, 0.5),
         "v1-_wAAAQQFBAUEBQABBAUEBQQFAAEEBQQFBAUEBQABBAUEBAU"},
    };
    for (const Case& c : cases) EXPECT_EQ(encode_settings(c.settings), c.text) << c.name;
}

// 60 characters is a limit for ordinary answers such as these. Nans, kept as eight raw bytes each,
// would go well beyond it.
TEST(SettingsStringTest, EveryAreaOnFitsAChatLine) {
    EXPECT_LE(encode_settings(every_area_on(1.0, 0.5)).size(), 60u);
    EXPECT_LE(encode_settings(every_area_on(0.05, 0.125)).size(), 60u);
}

// Settings that do not count must not influence the string: unasked and asked differ in many
// fields but encode alike.
TEST(SettingsStringTest, WhatTheDialogueWouldNotAskLeavesNoTrace) {
    RunOptions unasked;
    unasked.equipment = {false, true, 1.5, 0.5, 0.5, 0.5};  // off, yet with values and a shuffle
    unasked.prices = {false, 50, 0.5};
    unasked.consumables = {true, true};  // a shuffle without prices
    unasked.seed = "race42";
    unasked.save_log = true;
    RunOptions asked;
    asked.consumables.enabled = true;
    EXPECT_EQ(encode_settings(unasked), encode_settings(asked));
    // Has to run while asked still has no seed, as decoding cannot restore one.
    EXPECT_EQ(dump(decode_settings(encode_settings(unasked))), dump(asked));

    // asked_settings clears what does not count but leaves the seed and save_log alone, so the
    // expected side needs them from here on.
    asked.seed = "race42";
    asked.save_log = true;
    EXPECT_EQ(dump(asked_settings(unasked)), dump(asked));
}

// A space and a tab before the string and a line end after it, as copying often adds, do not
// change the result.
TEST(SettingsStringTest, BlanksAroundAPastedStringAreIgnored) {
    EXPECT_EQ(dump(decode_settings(" \tv1-AQAAAQQFBAUEBQ\r\n")), dump(decode_settings("v1-AQAAAQQFBAUEBQ")));
}

// base64url of the bytes, written independently of the codec.
std::string settings_string(const std::vector<std::uint8_t>& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text = "v1-";
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // How many bytes this group really has: 3, or 1 or 2 in a last, shorter group.
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // Puts the first byte highest and fills missing ones with zeros, so the bits left over in
        // the last character are zero, as the decoder demands.
        for (std::size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? bytes[i + k] : 0u);
        // Writes one character more than there are bytes and no padding. The four bytes 00 00 07
        // 07 make the groups 0x000007, written AAAH, and 0x070000, of which two characters are
        // kept, Bw.
        for (std::size_t k = 0; k <= n; ++k) text += alphabet[group >> (18 - 6 * k) & 0x3F];
    }
    return text;
}

// Builds wrong strings two ways: typed text for faults in the characters, and settings_string for
// faults in the bytes behind them.
TEST(SettingsStringTest, RefusesNewerAndMalformedStrings) {
    const std::string newer = "; this version of velmora-randomizer reads version 1; get a newer release";
    const std::string malformed = "settings string is malformed: ";
    const std::string not_ours = "not a settings string: it should start with v1-";
    struct Case {
        std::string text;
        std::string message;
    };
    // A version counts as newer if it is above 1 and has no leading zero, so v10 is newer while v0
    // and v01 are not ours. Two zero bytes are the whole of the settings with all off, v1-AAA, so
    // a third is one too many. Contradictions, such as a shuffle in an area that is off, are
    // refused and not quietly dropped as the encoder does.
    const Case cases[] = {
        {"v2-AAA", "settings string of format version 2" + newer},
        {"v9-", "settings string of format version 9" + newer},
        {"v10-anything", "settings string of format version 10" + newer},
        {"", not_ours},
        {"v1", not_ours},
        {"V1-AAA", not_ours},
        {"v0-AAA", not_ours},
        {"v01-AAA", not_ours},
        {"x1-AAA", not_ours},
        {"v1-AA%A", malformed + "'%' at character 6 is not base64url"},
        {"v1-AA=", malformed + "'=' at character 6 is not base64url"},
        {"v1-AAA\x01", malformed + "'\\x01' at character 7 is not base64url"},
        {"v1-AAAAA", malformed + "its length is not that of base64url"},
        {"v1-AAB", malformed + "its last character is not base64url's end"},
        {"v1-", malformed + "it is cut short"},
        {"v1-AA", malformed + "it is cut short"},
        {settings_string({0x01, 0x00}), malformed + "it is cut short"},
        {settings_string({0x01, 0x00, 0x00, 0x01, 0x04}), malformed + "it is cut short"},
        {settings_string({0x80, 0x00, 0x80}), malformed + "it is cut short"},
        {settings_string({0x00, 0x00, 0x00}), malformed + "1 byte too many at its end"},
        {settings_string({0x08, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00}),
         malformed + "1 byte too many at its end"},
        {settings_string({0x00, 0x00, 0x07, 0x07}), malformed + "2 bytes too many at its end"},
        {settings_string({0x00, 0x40}), malformed + "switches unknown to this version are on"},
        {settings_string({0x00, 0x80}), malformed + "switches unknown to this version are on"},
        {settings_string({0x00, 0x01}), malformed + "equipment is seriously randomized but not enabled"},
        {settings_string({0x02, 0x01}), malformed + "equipment is seriously randomized but not enabled"},
        {settings_string({0x01, 0x02}), malformed + "magic is seriously randomized but not enabled"},
        {settings_string({0x00, 0x08}), malformed + "monsters is seriously randomized but not enabled"},
        {settings_string({0x10, 0x10}),
         malformed + "consumable prices are seriously randomized without consumables and prices enabled"},
        {settings_string({0x80, 0x10, 0x04, 0x00, 0x01}),
         malformed + "consumable prices are seriously randomized without consumables and prices enabled"},
        {settings_string({0x08, 0x00, 0x03, 0x01, 0x00, 0x01}), malformed + "a decimal of unknown form"},
        // 1e400 and 1e-400 as digits and a power of ten
        {settings_string({0x08, 0x00, 0x80, 0x19, 0x01, 0x00, 0x01}), malformed + "a decimal is out of range"},
        {settings_string({0x08, 0x00, 0xFC, 0x18, 0x01, 0x00, 0x01}), malformed + "a decimal is out of range"},
        {settings_string({0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}),
         malformed + "a number is too large"},
    };
    for (const Case& c : cases) {
        try {
            decode_settings(c.text);
            // Records the failure without leaving the loop. An exception other than UsageError
            // would end the test, and the cases after it would not run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message, c.message) << c.text;
        }
    }
}

// Tests the edge of the number format from inside, where the table above tests it from outside
// with "a number is too large".
TEST(SettingsStringTest, TheLargestMinimumStillDecodes) {
    // Ten varint bytes whose last holds the 64th bit: the zigzag of the lowest minimum.
    RunOptions lowest;
    lowest.prices = {true, std::numeric_limits<std::int64_t>::min(), 0.0};
    // Ten bytes carry 70 bits, but from the last one only the lowest bit still fits into 64, hence
    // 0x01. The 0x02 in the refused string would be bit 65.
    EXPECT_EQ(encode_settings(lowest),
              settings_string({0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00}));
    EXPECT_EQ(decode_settings(encode_settings(lowest)).prices.minimum, lowest.prices.minimum);
}

// Checks the file alone first, then the file against the settings string, starting from the
// settings that were read.
TEST(SettingsFileTest, FilesRoundTripThroughStringsByteForByte) {
    for (const SettingsCase& c : SETTINGS_CASES) {
        const RunOptions settings = settings_of(c);
        const std::string file = settings_file_text(settings);
        const RunOptions read = parse_settings_text(file, "settings.toml");
        // A nan's sign and payload are not compared here, as text does not keep them;
        // asked_settings gives what the file is meant to keep.
        EXPECT_EQ(dump(read, Nans::alike), dump(asked_settings(settings), Nans::alike))
            << c.name << "\n" << file;
        EXPECT_EQ(settings_file_text(decode_settings(encode_settings(read))), file) << c.name;
    }
}

// Fixes the output character by character, including the header that explains the defaults and
// ranges to the user.
TEST(SettingsFileTest, PinnedFileShowsEveryKey) {
    RunOptions o;
    // A fraction of one digit, an exponent form and a 17-digit value: each must be written so that
    // it reads back as the same double.
    o.equipment = {true, true, 1.0, 0.5, 1e-05, 0.30000000000000004};
    // 3.0 keeps its ".0" and -0.0 its sign.
    o.monsters = {true, false, 3.0, -0.0};
    o.consumables = {true, true};
    o.drops.enabled = true;
    // A nan is written as the word nan, which TOML accepts as a float.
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
    EXPECT_EQ(settings_file_text(o), expected);
}

// The expected values are the defaults that the header of the settings file promises: multipliers
// 1.0, variances 0.0, minimum 2 and no shuffle.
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
    // No text at all is accepted too and leaves everything off.
    EXPECT_EQ(dump(parse_settings_text("", "settings.toml")), dump(RunOptions{}));
}

// Shows what parsing drops and what it leaves alone. Answers in areas that are off disappear,
// while values out of range stay as they are, since clamping comes later, in the run.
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

    // Equipment comes from an inline table, which is read like a [equipment] section; its
    // accessory_variance is left out and so takes 0.0.
    RunOptions expected;
    expected.exploits = true;
    expected.equipment = {true, false, 2.0, -0.0, inf, 0.0};
    expected.monsters = {true, true, 7.5, -inf};
    expected.consumables = {true, false};
    expected.shops.enabled = true;
    std::string in_range = text;
    // Replaces the five characters of 1e400, which occur once in the text. As inf the value is
    // accepted, so infinity itself is allowed and just the overflowing literal is not.
    in_range.replace(in_range.find("1e400"), 5, "inf");
    EXPECT_EQ(dump(parse_settings_text(in_range, "s.toml")), dump(expected));

    expected = RunOptions{};
    // 5000 and -3.5 lie outside the ranges named in the file, and both have to come back
    // unchanged.
    expected.prices = {true, 5000, -3.5};
    expected.consumables = {true, true};
    EXPECT_EQ(dump(parse_settings_text("[prices]\nenabled = true\nminimum = 5000\nvariance = -3.5\n"
                                       "[consumables]\nenabled = true\nshuffle = true\n",
                                       "s.toml")),
              dump(expected));
}

// Each message has to lead the user to the right line, so it is compared in full.
TEST(SettingsFileTest, RefusesWhatItDoesNotKnowNamingFileLineAndKey) {
    struct Case {
        std::string text;
        std::string message;
    };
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
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message, c.message) << c.text;
        }
    }
}

// Text that is not TOML also ends in a UsageError, with the given name and the line in front of
// the parser's own words.
TEST(SettingsFileTest, MalformedTomlIsRefusedWithTheParsersWords) {
    struct Case {
        std::string text;
        std::string where;  // the start of the message
    };
    // The cases are an unclosed bracket, a key given twice, a bare word as a value, a table opened
    // twice and a byte that is not UTF-8.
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
            // substr shortens its count when the message is too short, so a short message fails
            // the comparison instead of throwing.
            EXPECT_EQ(error.message.substr(0, c.where.size()), c.where) << error.message;
            EXPECT_GT(error.message.size(), c.where.size() + 5) << error.message;
            // toml++ words the reason, so this makes sure that no line break comes through with
            // it.
            EXPECT_EQ(error.message.find('\n'), std::string::npos) << error.message;
        }
    }
}

// The same parsing, but from disk: the path given to read_settings_file takes the place of the
// file name in messages.
TEST(SettingsFileTest, ReadsAFileAndNamesItInErrors) {
    test::TempDir folder;
    const auto good = folder / "race.toml";
    test::write_file(good, settings_file_text(every_area_on(1.0, 0.5)));
    EXPECT_EQ(dump(read_settings_file(good.string())), dump(every_area_on(1.0, 0.5)));

    // Paths are UTF-8 text, on Windows too.
    const auto accented = folder.path / std::filesystem::path(u8"r\u00e9glages de course.toml");
    test::write_file(accented, "[shops]\nenabled = true\n");
    // The UTF-8 bytes are copied one by one, because a std::u8string does not convert to
    // std::string, and string() may use another encoding on Windows.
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

    // A missing file and a folder must both fail as FatalError, which sets them apart from a file
    // with bad content.
    for (const auto& unreadable : {folder / "missing.toml", folder.path}) {
        try {
            read_settings_file(unreadable.string());
            ADD_FAILURE() << "read " << unreadable;
        } catch (const FatalError& error) {
            const std::string start = "cannot read " + unreadable.string() + ": ";
            EXPECT_EQ(error.message.substr(0, start.size()), start) << error.message;
            // The reason comes from outside and may differ between systems, so the test asks only
            // that there is one.
            EXPECT_GT(error.message.size(), start.size()) << error.message;
        }
    }
}

}  // namespace
