// The settings cases and comparisons that the settings string's tests and the
// settings file's tests share.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include "run/options.h"

namespace settings_cases {

inline constexpr double inf = std::numeric_limits<double>::infinity();
inline const double nan = std::numeric_limits<double>::quiet_NaN();

// A double shown with its bits, so that -0.0 and the sign and payload of a
// nan are told apart; in text, as in a settings file, every nan is the same.
enum class Nans { by_bits, alike };

// The value in hexadecimal, then its bits: 0.0 and -0.0 compare equal, but their bits read
// 0000000000000000 and 8000000000000000.
inline std::string bits(double value, Nans nans) {
    if (nans == Nans::alike && std::isnan(value)) return "nan";
    char text[40];
    // The format expects an unsigned long long, and std::uint64_t is a different type on some
    // platforms.
    std::snprintf(text, sizeof text, "%a/%016llx", value,
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
    return text;
}

// Every field of the settings, one per line, for comparisons that show the
// field that differs.
inline std::string dump(const RunOptions& o, Nans nans = Nans::by_bits) {
    // The fields are listed by hand. A field added to RunOptions has to be added here as well, or
    // two settings that differ only in it give the same text.
    std::string text;
    const auto flag = [&text](const char* name, bool value) {
        text += std::string(name) + "=" + (value ? "true" : "false") + "\n";
    };
    // Only decimals depend on nans; the mode is captured once so that the calls below need not
    // repeat it.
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
    // Written as a whole number and not through decimal, since a double would round
    // 9223372036854775807 up by one.
    text += "prices.minimum=" + std::to_string(o.prices.minimum) + "\n";
    decimal("prices.variance", o.prices.variance);
    flag("exploits", o.exploits);
    text += "seed=" + o.seed + "\n";
    flag("save_log", o.save_log);
    return text;
}

inline RunOptions every_area_on(double multiplier, double variance) {
    RunOptions o;
    // These lists fill the members by position: the switch, the shuffle, the multiplier, then the
    // variances. Reordering the members would silently move values of the same type. Shuffles stay
    // off and exploits is left alone; a caller that wants them sets them afterwards.
    o.equipment = {true, false, multiplier, variance, variance, variance};
    o.magic = {true, false, multiplier, variance, variance, variance};
    o.classes = {true, false, multiplier, variance, variance, variance, variance};
    o.monsters = {true, false, multiplier, variance};
    o.consumables = {true, false};
    o.shops.enabled = true;
    o.drops.enabled = true;
    // 2 is the lowest minimum price that the settings allow, and also its default.
    o.prices = {true, 2, variance};
    return o;
}

// A case is a change made to fresh options, so it only has to name what differs from their
// defaults.
struct SettingsCase {
    const char* name;
    std::function<void(RunOptions&)> change;
};

inline RunOptions settings_of(const SettingsCase& c) {
    // New options for each call, so that no case sees what another one changed.
    RunOptions o;
    c.change(o);
    return o;
}

// Areas on and off, shuffles, exploits, each area alone, price minimums, and
// decimals that only an exact encoding keeps: values as answered (before the
// run clamps them) as well as clamped ones.
inline const SettingsCase SETTINGS_CASES[] = {
    {"all off", [](RunOptions&) {}},
    {"every area on", [](RunOptions& o) { o = every_area_on(1.0, 0.5); }},
    {"every area and shuffle on, exploits",
     [](RunOptions& o) {
         // This replaces the whole of o, so it has to come before the shuffles and exploits, which
         // it would otherwise undo.
         o = every_area_on(2.0, 1.0);
         o.equipment.shuffle = o.magic.shuffle = o.classes.shuffle = o.monsters.shuffle = true;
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
         // With variance 0.0 and shuffled consumables, this pairs the highest minimum price with a
         // second area that is on.
         o.prices = {true, 1000, 0.0};
         o.consumables = {true, true};
     }},
    {"exploits alone", [](RunOptions& o) { o.exploits = true; }},
    {"answers before clamping",
     [](RunOptions& o) {
         // -0.0 equals 0.0 in a comparison and differs only in its sign bit. 5e-324 is the
         // smallest double above zero, and 1e300 lies near the other end.
         o.equipment = {true, false, -0.0, -1.5, 1e300, 5e-324};
         // 123456789.125 is exact in binary but has twelve digits, more than the six that default
         // printing keeps.
         o.monsters = {true, false, 123456789.125, -7.0};
         // The lowest 64-bit whole number is written as a subtraction because 9223372036854775808
         // without its minus sign does not fit the signed type.
         o.prices = {true, -9223372036854775807 - 1, -0.0};
     }},
    {"nan, inf and the extremes",
     [](RunOptions& o) {
         // The two nans differ in their sign bit, so they are told apart by bits and are the same
         // once written as text.
         o.magic = {true, true, nan, -nan, inf, -inf};
         // lowest is the most negative finite double, while min is the smallest positive normal
         // one. The bit_cast builds a nan with a payload of its own, which a detour through text
         // would lose, and 0.1 + 0.2 gives 0.30000000000000004 and not 0.3.
         o.classes = {true, false, std::numeric_limits<double>::max(),
                      std::numeric_limits<double>::lowest(), std::numeric_limits<double>::min(),
                      std::bit_cast<double>(std::uint64_t{0x7ff4000000000abcULL}), 0.1 + 0.2};
         // The highest 64-bit whole number; passing it through a double would not bring it back.
         o.prices = {true, 9223372036854775807, nan};
     }},
};

}  // namespace settings_cases
