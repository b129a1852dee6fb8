/*
 * Turns a RunOptions into display text, area by area. For each area readable_area picks which
 * settings to show and in what order, and readable_value words each value by the type its variant
 * holds. Exploits belongs to no area, so no area's loop finds it and it is copied on its own.
 */
#include "run/readable_settings.h"

#include "run/change_log.h"

namespace {

std::string readable_value(const SettingValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) return readable_flag(*flag);
    if (const std::int64_t* whole = std::get_if<std::int64_t>(&value)) return render_int(*whole);
    return render_decimal(std::get<double>(value));
}

ReadableSetting readable(const Setting& setting, const RunOptions& options) {
    return {std::string(setting.name), std::string(setting.label), readable_value(setting.member.get(options)),
            setting.member.kind};
}

// An area that is off shows only that: its other values are not part of the run.
ReadableArea readable_area(const SettingArea& area, const RunOptions& options) {
    ReadableArea shown{std::string(area.key), std::string(area.title), {}};
    const bool enabled = area_enabled(options, area.key);
    // Two passes put the shown_last settings after the others, each group in list order: prices
    // reads enabled, variance, minimum.
    for (const bool last : {false, true})
        for (const Setting& setting : setting_list())
            if (setting.area == area.key && setting.shown_last == last && (enabled || is_area_switch(setting)))
                shown.settings.push_back(readable(setting, options));
    return shown;
}

}  // namespace

std::string readable_flag(bool value) { return value ? "yes" : "no"; }

ReadableSettings readable_settings(const RunOptions& o) {
    ReadableSettings shown;
    shown.exploits = o.exploits;
    for (const SettingArea& area : setting_areas()) shown.areas.push_back(readable_area(area, o));
    return shown;
}
