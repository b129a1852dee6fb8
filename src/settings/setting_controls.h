// Every setting of a run as one control of a form: the key a settings file
// gives it ("equipment.multiplier"), its label as the report shows it,
// a sentence on what it does, its kind, its range and the value a settings file leaves it when the key
// is left out. A front end with a form (the web page) draws it from these
// and reads its values back through them, so it knows no key, label or
// range of its own.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "run/options.h"
#include "run/setting_list.h"

struct SettingControl {
    std::string area;        // "equipment"; "" for a setting of no area (exploits)
    std::string area_title;  // "Equipment"
    std::string key;         // "equipment.multiplier", "exploits"
    std::string label;       // "Equipment Strength Multiplier"
    std::string hint;        // what it does, in a sentence
    SettingKind kind = SettingKind::flag;
    SettingRange range{0, 1};    // a flag's is 0 to 1
    std::string default_value;   // as control_values gives it
};

// In the order of the settings file: every area's switch first, then its
// follow-ups; exploits last.
std::vector<SettingControl> setting_controls();

// A control's key and its value as text: "true" or "false", a decimal's
// shortest text that reads back as the same double, a whole number.
using ControlValues = std::vector<std::pair<std::string, std::string>>;

// The value of every control for these settings. An area left off shows a
// settings file's defaults for its follow-ups, as settings_file_text does.
ControlValues control_values(const RunOptions& options);

// The settings of a form. Every control must be given; a value that is no
// number of its kind, or an unknown or missing key, throws UsageError naming
// the control by its label and key: "Minimum Price (prices.minimum): \"2.5\"
// is not a whole number". Values are not clamped: the run brings them into
// their ranges, as it does a settings file's.
RunOptions settings_from_control_values(const ControlValues& values);
