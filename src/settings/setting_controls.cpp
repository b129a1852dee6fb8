#include "settings/setting_controls.h"

#include <algorithm>
#include <optional>

#include "settings/answers.h"
#include "settings/setting_fields.h"
#include "settings/settings_file.h"
#include "settings/settings_string.h"
#include "settings/usage_error.h"

namespace {

// What each control does, in a player's words, by its key.
struct Hint {
    const char* key;
    const char* text;
};
constexpr Hint HINTS[] = {
    {"equipment.enabled", "New stats and prices for weapons, shields and accessories."},
    {"magic.enabled", "New potencies and prices for offense, defense and field magic."},
    {"classes.enabled", "New base stats, level-up bonuses, salaries and inventory sizes for the classes."},
    {"monsters.enabled", "New stats, experience and gold for the monsters."},
    {"consumables.enabled", "New prices for items and new values for gifts."},
    {"shops.enabled", "New stock in the weapon, item and magic shops."},
    {"drops.enabled", "New items in monster drops and on the map's loot spaces."},
    {"prices.enabled", "New prices for the equipment, magic and items of the areas that are on."},
    {"equipment.shuffle", "Draws the stats afresh instead of varying the game's own."},
    {"magic.shuffle", "Draws the potencies afresh instead of varying the game's own."},
    {"classes.shuffle", "Draws the stats afresh instead of varying the game's own."},
    {"monsters.shuffle", "Draws the stats afresh instead of varying the game's own."},
    {"consumables.shuffle", "Draws prices and gift values afresh instead of varying the game's own."},
    {"equipment.multiplier", "Scales the stats: 1 keeps the game's strength."},
    {"magic.multiplier", "Scales the potencies: 1 keeps the game's strength."},
    {"classes.multiplier", "Scales the stats: 1 keeps the game's strength."},
    {"monsters.multiplier", "Scales the stats: 1 keeps the game's strength."},
    {"prices.minimum", "No new price is below this."},
    {"exploits", "Lets shops and loot spaces offer any item of their kind, not only the usual ones; "
                 "not recommended for serious play."},
};

// Variances share one: how far a value may stray from the game's own.
const char* hint_of(const std::string& key) {
    for (const Hint& hint : HINTS)
        if (key == hint.key) return hint.text;
    if (key.ends_with("variance")) return "How far each value may move from the game's own: 0 not at all.";
    return "";
}

// The labels and titles are the readable settings' (the change log's words),
// taken from settings with every area on, which shows every setting.
const ReadableArea* readable_area(const ReadableSettings& readable, const std::string& area) {
    const auto found = std::find_if(readable.areas.begin(), readable.areas.end(),
                                    [&area](const ReadableArea& a) { return a.key == area; });
    return found == readable.areas.end() ? nullptr : &*found;
}

RunOptions every_area_on() {
    RunOptions o = settings_file_defaults();
    o.equipment.enabled = o.magic.enabled = o.classes.enabled = o.monsters.enabled = true;
    o.consumables.enabled = o.shops.enabled = o.drops.enabled = o.prices.enabled = true;
    return o;
}

// "true" and "false" as the form gives a switch; numbers as the dialogue
// takes its answers.
std::optional<SettingValue> parsed(const SettingField& field, const std::string& text) {
    switch (field.kind) {
        case SettingKind::flag:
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
    const RunOptions defaults = settings_file_defaults();
    const ReadableSettings readable = readable_settings(every_area_on());
    std::vector<SettingControl> controls;
    for (const SettingField& field : setting_fields()) {
        SettingControl control{field.area, "",          key_of(field),                    "", hint_of(key_of(field)),
                               field.kind, field.range, value_text(field.get(defaults))};
        if (const ReadableArea* area = readable_area(readable, field.area)) {
            control.area_title = area->title;
            for (const ReadableSetting& setting : area->settings)
                if (setting.key == field.name) control.label = setting.label;
        } else {
            control.label = "Exploits Allowed";
        }
        controls.push_back(std::move(control));
    }
    return controls;
}

ControlValues control_values(const RunOptions& options) {
    const RunOptions shown = with_defaults_for_areas_off(options);
    ControlValues values;
    for (const SettingField& field : setting_fields()) values.emplace_back(key_of(field), value_text(field.get(shown)));
    return values;
}

RunOptions settings_from_control_values(const ControlValues& values) {
    const std::vector<SettingControl> controls = setting_controls();
    for (const auto& value : values)
        if (std::none_of(controls.begin(), controls.end(),
                         [&value](const SettingControl& c) { return c.key == value.first; }))
            throw UsageError{"unknown setting " + value.first};
    RunOptions options;
    const std::span<const SettingField> fields = setting_fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const SettingControl& control = controls[i];
        const auto given = std::find_if(values.begin(), values.end(),
                                        [&control](const auto& value) { return value.first == control.key; });
        if (given == values.end()) throw UsageError{"the setting " + control.key + " is missing"};
        const std::optional<SettingValue> value = parsed(fields[i], given->second);
        if (!value)
            throw UsageError{control.label + " (" + control.key + "): \"" + given->second + "\" is not " +
                             kind_words(control.kind)};
        fields[i].set(options, *value);
    }
    return asked_settings(options);
}
