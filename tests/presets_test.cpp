// Presets and readable seeds: the strings behind the presets never change,
// and a new seed is two words of the check code's list and a number.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "run/check_code.h"
#include "settings/presets.h"
#include "settings/readable_seed.h"
#include "settings/settings_string.h"
#include "settings/usage_error.h"

namespace {

TEST(PresetsTest, EachPresetIsAPinnedStringThatRoundTrips) {
    // A shared preset must give the same run in every later version.
    const std::pair<std::string, std::string> pinned[] = {
        {"gentle", "v1-8wAAAQQCBAIEAgABBAIEAgQCFAQC"},
        {"wild", "v1-_x8AAQQIBAgECAABBAgECAQIAAEECAQIBAgECAABBAgEBAg"},
        {"shops-and-drops", "v1-YAA"},
    };
    // The loop indexes both lists with one counter, so a differing count has to end the test here,
    // before `pinned` is read past its end. The presets must also come in the pinned order.
    ASSERT_EQ(presets().size(), std::size(pinned));
    for (std::size_t i = 0; i < presets().size(); ++i) {
        const Preset& preset = presets()[i];
        EXPECT_EQ(preset.name, pinned[i].first);
        EXPECT_EQ(preset.settings, pinned[i].second) << preset.name;
        // Decoding and encoding again must give the same characters, so each pinned string is
        // exactly what the encoder writes for its options.
        EXPECT_EQ(encode_settings(decode_settings(preset.settings)), preset.settings) << preset.name;
        // The lookup by name must lead to the same options as the preset's own string.
        EXPECT_EQ(encode_settings(preset_settings(preset.name)), preset.settings) << preset.name;
        EXPECT_FALSE(preset.description.empty());
        EXPECT_LE(preset.description.size(), 74u) << "fits a line of --help";
    }
    const RunOptions wild = preset_settings("wild");
    EXPECT_TRUE(wild.equipment.shuffle && wild.magic.shuffle && wild.classes.shuffle && wild.monsters.shuffle &&
                wild.consumables.shuffle && wild.shops.enabled && wild.drops.enabled && wild.prices.enabled);
    EXPECT_FALSE(wild.exploits);
    const RunOptions gentle = preset_settings("gentle");
    EXPECT_TRUE(gentle.prices.enabled && gentle.shops.enabled && gentle.drops.enabled);
    EXPECT_FALSE(gentle.equipment.shuffle || gentle.classes.enabled || gentle.monsters.enabled || gentle.exploits);
}

TEST(PresetsTest, AnUnknownNameListsTheNames) {
    try {
        preset_settings("mild");
        FAIL() << "an unknown preset was taken";
    } catch (const UsageError& error) {
        EXPECT_EQ(error.message, "unknown preset \"mild\"; the presets are gentle, wild and shops-and-drops");
    }
}

TEST(ReadableSeedTest, TwoWordsOfTheCheckCodesListAndANumber) {
    EXPECT_EQ(readable_seed(0), std::string(check_code_word(0)) + "-" + std::string(check_code_word(0)) + "-1");
    // The low byte picks the first word, the next byte the second, and the upper 16 bits the
    // number: 0x00620102 gives words 2 and 1, and 0x62 is 98, so 98 % 99 + 1 = 99, the highest
    // number.
    EXPECT_EQ(readable_seed(0x0062'0102), std::string(check_code_word(2)) + "-" + std::string(check_code_word(1)) +
                                              "-" + std::to_string(0x62 % 99 + 1));
    // Byte 255 is the list's last word, and 65535 % 99 + 1 = 97.
    EXPECT_EQ(readable_seed(0xFFFF'FFFF), "zebra-zebra-" + std::to_string(0xFFFF % 99 + 1));
    std::set<std::string> words;
    // The counter is an int because a std::uint8_t would wrap to 0 after 255 and the loop would
    // not end.
    for (int byte = 0; byte < 256; ++byte) words.emplace(check_code_word(static_cast<std::uint8_t>(byte)));
    std::set<std::string> numbers;
    for (int n = 1; n <= 99; ++n) numbers.insert(std::to_string(n));
    std::set<std::string> seeds;
    for (int i = 0; i < 20; ++i) {
        const std::string seed = new_readable_seed();
        // With no dash at all, `first` is npos and `first + 1` wraps to 0, so the second search
        // fails too; checking `second` alone covers both.
        const std::size_t first = seed.find('-'), second = seed.find('-', first + 1);
        ASSERT_NE(second, std::string::npos) << seed;
        EXPECT_TRUE(words.count(seed.substr(0, first))) << seed;
        EXPECT_TRUE(words.count(seed.substr(first + 1, second - first - 1))) << seed;
        // Compared as text, so a leading zero or a third dash fails as well.
        EXPECT_TRUE(numbers.count(seed.substr(second + 1))) << seed;
        // The set drops repeats, so its size counts the distinct seeds.
        seeds.insert(seed);
    }
    // 20 draws from 640,000 seeds: a repeat would mean the source is not random.
    EXPECT_GT(seeds.size(), 15u);
}

}  // namespace
