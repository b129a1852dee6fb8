/*
 * Checks the settings string, the one-line form of RunOptions made by encode_settings and read by
 * decode_settings. Round trips show that no value is lost, pinned strings hold the byte format in
 * place, and a table of bad strings fixes the message for each refusal. The bad strings are partly
 * typed out and partly built from raw bytes by settings_string, so the decoder is tested on bytes
 * the encoder would not produce. Settings are compared through dump, by bits unless told
 * otherwise.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings_string.h"
#include "base/fatal.h"
#include "settings/usage_error.h"
#include "settings_cases.h"

namespace {

using namespace settings_cases;
using settings_cases::nan;  // not the C library's nan()

// Compares by bits, so the sign of a zero and the payload of a nan have to survive too.
TEST(SettingsStringTest, SettingsRoundTripExactly) {
    for (const SettingsCase& c : SETTINGS_CASES) {
        const RunOptions settings = settings_of(c);
        const std::string text = encode_settings(settings);
        const RunOptions decoded = decode_settings(text);
        EXPECT_EQ(dump(decoded), dump(settings)) << c.name << ": " << text;
        // Encoding again must give the same text: equal settings have one string, so strings can
        // be compared directly.
        EXPECT_EQ(encode_settings(decoded), text) << c.name;
        EXPECT_EQ(text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"),
                  std::string::npos)
            << c.name << ": " << text;
    }
}

// Round trips alone would still pass if encoder and decoder changed together. These strings catch
// a change of the bytes that keeps the v1- prefix.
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

// The limit holds for values like these, not for all settings: a nan takes eight raw bytes, so an
// area full of them is much longer. The pinned string for the first line is 50 characters.
TEST(SettingsStringTest, EveryAreaOnFitsAChatLine) {
    EXPECT_LE(encode_settings(every_area_on(1.0, 0.5)).size(), 60u);
    EXPECT_LE(encode_settings(every_area_on(0.05, 0.125)).size(), 60u);
}

// Two settings that differ only in what does not count must give the same string, and decoding it
// brings the defaults back.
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
    // Compared before asked gets a seed: the string carries neither the seed nor save_log.
    EXPECT_EQ(dump(decode_settings(encode_settings(unasked))), dump(asked));

    // Unlike the string, settings_that_count keeps the seed and save_log, so the expected settings
    // get them now.
    asked.seed = "race42";
    asked.save_log = true;
    EXPECT_EQ(dump(settings_that_count(unasked)), dump(asked));
}

TEST(SettingsStringTest, BlanksAroundAPastedStringAreIgnored) {
    EXPECT_EQ(dump(decode_settings(" \tv1-AQAAAQQFBAUEBQ\r\n")), dump(decode_settings("v1-AQAAAQQFBAUEBQ")));
}

// base64url of the bytes, written independently of the codec.
std::string settings_string(const std::vector<std::uint8_t>& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text = "v1-";
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The number of real bytes in this group, less than 3 only at the end.
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // Missing bytes count as zero, so the group is 24 bits wide whatever its length and the
        // shifts below stay the same.
        for (std::size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? bytes[i + k] : 0u);
        // n bytes give n + 1 characters and no '=' padding. For 0x01 0x00 the group is 0x010000,
        // the indexes are 0, 16 and 0, and the result is v1-AQA.
        for (std::size_t k = 0; k <= n; ++k) text += alphabet[group >> (18 - 6 * k) & 0x3F];
    }
    return text;
}

// Three kinds of refusal: a later format, a string that is not one of ours, and a v1- string with
// a bad body.
TEST(SettingsStringTest, RefusesNewerAndMalformedStrings) {
    const std::string newer = "; this version of velmora-randomizer reads version 1; get a newer release";
    const std::string malformed = "settings string is malformed: ";
    const std::string not_ours = "not a settings string: it should start with v1-";
    struct Case {
        std::string text;
        std::string message;
    };
    // A later version is refused whatever follows its dash, even nothing. Positions count from 1
    // and include the prefix, so the '%' in v1-AA%A is character 6. In v1-AAB the last character
    // sets a bit that belongs to no byte.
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
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message, c.message) << c.text;
        }
    }
}

TEST(SettingsStringTest, TheLargestMinimumStillDecodes) {
    // Ten varint bytes whose last holds the 64th bit: the zigzag of the lowest minimum.
    RunOptions lowest;
    lowest.prices = {true, std::numeric_limits<std::int64_t>::min(), 0.0};
    // Nine bytes of seven bits hold 63 bits and the tenth adds the last one, 0x01. The table above
    // ends the same run in 0x02, one bit further, and is refused.
    EXPECT_EQ(encode_settings(lowest),
              settings_string({0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00}));
    EXPECT_EQ(decode_settings(encode_settings(lowest)).prices.minimum, lowest.prices.minimum);
}

}  // namespace
