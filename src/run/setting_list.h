// Every setting of a run, once, in one list: its area and key, its kind,
// range and default, where its value lives in RunOptions, the words people
// read for it and the bit it takes in the settings string. The clamps, the
// readable settings, the settings file, the form's controls and the settings
// string are loops over this list, in its order: every area's switch first,
// then its follow-ups; the settings of no area (exploits) last.
//
// The dialogue's questions and the change log's settings lines are fixed
// text that players and old logs know; tests hold them to this list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "run/options.h"

enum class SettingKind { flag, whole_number, decimal };

// A flag's bool, a whole number's int64 (exact at any size, as a settings
// file holds it), a decimal's double.
using SettingValue = std::variant<bool, std::int64_t, double>;

// Where a setting's value lives in RunOptions, read and written as a
// SettingValue of the setting's kind.
struct SettingMember {
    SettingKind kind;
    SettingValue (*get)(const RunOptions&);
    void (*set)(RunOptions&, const SettingValue&);  // the value must be of the member's kind
};

template <class Value>
constexpr SettingKind kind_of_member() {
    if constexpr (std::is_same_v<Value, bool>) return SettingKind::flag;
    else if constexpr (std::is_same_v<Value, std::int64_t>) return SettingKind::whole_number;
    else {
        static_assert(std::is_same_v<Value, double>, "a setting is a bool, an int64 or a double");
        return SettingKind::decimal;
    }
}

// A member of one area's options: member<&RunOptions::equipment, &EquipmentOptions::multiplier>().
template <auto area, auto field>
constexpr SettingMember member() {
    using Value = std::remove_cvref_t<decltype(std::declval<RunOptions>().*area.*field)>;
    return {kind_of_member<Value>(), [](const RunOptions& o) { return SettingValue{o.*area.*field}; },
            [](RunOptions& o, const SettingValue& v) { o.*area.*field = std::get<Value>(v); }};
}

// A member of no area: member<&RunOptions::exploits>().
template <auto field>
constexpr SettingMember member() {
    using Value = std::remove_cvref_t<decltype(std::declval<RunOptions>().*field)>;
    return {kind_of_member<Value>(), [](const RunOptions& o) { return SettingValue{o.*field}; },
            [](RunOptions& o, const SettingValue& v) { o.*field = std::get<Value>(v); }};
}

struct Setting {
    std::string_view area;  // "equipment"; "" for a setting of no area
    std::string_view name;  // "weapon_variance", as the settings file names it in its area's table
    SettingMember member;
    SettingRange range;            // a flag's is 0 to 1
    double fallback;               // what a settings file's key left out stands for (a flag's 0 or 1)
    std::string_view label;        // as the report and the page show it: "Weapon Strength Variance"
    std::string_view log_label;    // as the change log names it; "" when the log does not show it
    std::string_view hint;         // what it does, in a player's sentence
    int string_bit = -1;           // a flag's bit in the settings string's switch word
    std::string_view needs = "";   // another area it counts only with (besides its own)
    std::string_view note = "";    // said beside its range in the settings file's comment
    bool shown_last = false;       // the report and the log show it after its area's others
};

struct SettingArea {
    std::string_view key;    // "equipment", the settings file's table
    std::string_view title;  // "Equipment"
};

std::span<const Setting> setting_list();

// The areas, in the list's order.
std::span<const SettingArea> setting_areas();

// "equipment.multiplier"; "exploits" for a setting of no area.
std::string key_of(const Setting& setting);

// The setting's default as a value of its kind.
SettingValue fallback_value(const Setting& setting);

// Whether an area is switched on ("" is always on: the settings of no area count).
bool area_enabled(const RunOptions& options, std::string_view area);

// Whether a setting counts in a run: its area, and what it needs, switched on.
bool setting_counts(const RunOptions& options, const Setting& setting);

// An area's switch ("enabled") or one of its follow-ups.
bool is_area_switch(const Setting& setting);

// "true" or "false", a whole number's digits, a decimal's shortest text that
// reads back as the same double (always with a point or an exponent, as TOML
// floats need).
std::string value_text(const SettingValue& value);
