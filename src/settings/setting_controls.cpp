/*
 * Turns the list of settings into form controls with text values, and turns such values back into
 * RunOptions. Text goes out through value_text and comes back through parsed, which picks the
 * parser by the setting's kind. Both directions walk setting_list() in its order, and the way back
 * relies on that to pair a control with its setting.
 */
#include "settings/setting_controls.h"

#include <algorithm>
#include <optional>

#include "settings/answers.h"
#include "settings/settings_file.h"
#include "settings/settings_string.h"
#include "settings/usage_error.h"

namespace {

// "true" and "false" as the form gives a switch; numbers as the dialogue
// takes its answers.
std::optional<SettingValue> parsed(const Setting& setting, const std::string& text) {
    switch (setting.member.kind) {
        case SettingKind::flag:
            // A switch must match exactly, so "True" or " true" is refused, while the number
            // parsers below accept surrounding whitespace.
            if (text == "true") return SettingValue{true};
            if (text == "false") return SettingValue{false};
            return std::nullopt;
        case SettingKind::whole_number:
            if (const auto whole = parse_integer(text)) return SettingValue{*whole};
            return std::nullopt;
        case SettingKind::decimal:
            if (const auto decimal = parse_decimal(text)) return SettingValue{*decimal};
            return std::nullopt;
    }
    return std::nullopt;
}

const char* kind_words(SettingKind kind) {
    switch (kind) {
        case SettingKind::flag: return "true or false";
        case SettingKind::whole_number: return "a whole number";
        case SettingKind::decimal: return "a number";
    }
    return "";
}

}  // namespace

std::vector<SettingControl> setting_controls() {
    std::vector<SettingControl> controls;
    for (const Setting& setting : setting_list()) {
        std::string title;
        // The title stays empty for a setting whose area is not in the list, such as one of no
        // area.
        for (const SettingArea& area : setting_areas())
            if (area.key == setting.area) title = area.title;
        controls.push_back({std::string(setting.area), title, key_of(setting), std::string(setting.label),
                            std::string(setting.hint), setting.member.kind, setting.range,
                            value_text(fallback_value(setting))});
    }
    return controls;
}

ControlValues control_values(const RunOptions& options) {
    const RunOptions shown = with_defaults_for_areas_off(options);
    ControlValues values;
    for (const Setting& setting : setting_list())
        values.emplace_back(key_of(setting), value_text(setting.member.get(shown)));
    return values;
}

RunOptions settings_from_control_values(const ControlValues& values) {
    const std::vector<SettingControl> controls = setting_controls();
    for (const auto& value : values)
        if (std::none_of(controls.begin(), controls.end(),
                         [&value](const SettingControl& c) { return c.key == value.first; }))
            throw UsageError{"unknown setting " + value.first};
    RunOptions options;
    const std::span<const Setting> settings = setting_list();
    // controls[i] describes settings[i] because setting_controls() pushes one control for each
    // setting, in list order. Skipping or sorting there would pair labels and keys with the wrong
    // settings here.
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const SettingControl& control = controls[i];
        // For a key given twice the first value counts.
        const auto given = std::find_if(values.begin(), values.end(),
                                        [&control](const auto& value) { return value.first == control.key; });
        if (given == values.end()) throw UsageError{"the setting " + control.key + " is missing"};
        const std::optional<SettingValue> value = parsed(settings[i], given->second);
        if (!value)
            throw UsageError{control.label + " (" + control.key + "): \"" + given->second + "\" is not " +
                             kind_words(control.kind)};
        settings[i].member.set(options, *value);
    }
    // Values of areas left off had to parse above, yet they are reset here, so leftovers in a form
    // do not reach the run.
    return settings_that_count(options);
}
