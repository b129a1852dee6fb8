// Every setting of a run, once: the settings file's table and key for it,
// its kind, its range, and where its value lives in RunOptions. The settings
// file and the form's controls are both read and written through this list,
// in its order: every area's switch first, then its follow-ups; the
// settings of no area (exploits) last.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "run/options.h"
#include "run/readable_settings.h"

// A flag's bool, a whole number's int64 (exact at any size, as a settings
// file holds it), a decimal's double.
using SettingValue = std::variant<bool, std::int64_t, double>;

struct SettingField {
    const char* area;  // "equipment"; "" for a setting of no area
    const char* name;  // "multiplier"
    SettingKind kind;
    SettingRange range;
    SettingValue (*get)(const RunOptions&);
    void (*set)(RunOptions&, const SettingValue&);  // the value must be of the field's kind
};

std::span<const SettingField> setting_fields();

// "equipment.multiplier"; "exploits" for a setting of no area.
std::string key_of(const SettingField& field);

// "true" or "false", a whole number's digits, a decimal's shortest text that
// reads back as the same double (always with a point or an exponent, as TOML
// floats need).
std::string value_text(const SettingValue& value);
