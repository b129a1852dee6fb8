#include "settings/setting_controls.h"

#include <algorithm>
#include <optional>

#include "run/change_log.h"
#include "settings/answers.h"
#include "settings/settings_file.h"
#include "settings/settings_string.h"
#include "settings/usage_error.h"

namespace {

// Where a control's value lives in the settings. A flag reads and writes
// 0 or 1; the price minimum, a whole number, passes through a double exactly
// for every value in its range and saturates beyond.
struct SettingField {
    const char* area;
    const char* name;
    SettingKind kind;
    SettingRange range;
    double (*get)(const RunOptions&);
    void (*set)(RunOptions&, double);
};

constexpr SettingRange FLAG_RANGE{0, 1};

#define VELMORA_FLAG(area, name, member)                                                      \
    SettingField {                                                                                   \
        area, name, SettingKind::flag, FLAG_RANGE,                                            \
            [](const RunOptions& o) { return o.member ? 1.0 : 0.0; },                         \
            [](RunOptions& o, double v) { o.member = v != 0; }                                \
    }
#define VELMORA_DECIMAL(area, name, member, range)                                            \
    SettingField {                                                                                   \
        area, name, SettingKind::decimal, range, [](const RunOptions& o) { return o.member; }, \
            [](RunOptions& o, double v) { o.member = v; }                                     \
    }

const SettingField FIELDS[] = {
    VELMORA_FLAG("equipment", "enabled", equipment.enabled),
    VELMORA_FLAG("equipment", "shuffle", equipment.shuffle),
    VELMORA_DECIMAL("equipment", "multiplier", equipment.multiplier, EQUIPMENT_MULTIPLIER_RANGE),
    VELMORA_DECIMAL("equipment", "weapon_variance", equipment.weapon_variance, VARIANCE_RANGE),
    VELMORA_DECIMAL("equipment", "shield_variance", equipment.shield_variance, VARIANCE_RANGE),
    VELMORA_DECIMAL("equipment", "accessory_variance", equipment.accessory_variance, VARIANCE_RANGE),
    VELMORA_FLAG("magic", "enabled", magic.enabled),
    VELMORA_FLAG("magic", "shuffle", magic.shuffle),
    VELMORA_DECIMAL("magic", "multiplier", magic.multiplier, MAGIC_MULTIPLIER_RANGE),
    VELMORA_DECIMAL("magic", "offense_variance", magic.offense_variance, VARIANCE_RANGE),
    VELMORA_DECIMAL("magic", "defense_variance", magic.defense_variance, VARIANCE_RANGE),
    VELMORA_DECIMAL("magic", "field_variance", magic.field_variance, VARIANCE_RANGE),
    VELMORA_FLAG("classes", "enabled", classes.enabled),
    VELMORA_FLAG("classes", "shuffle", classes.shuffle),
    VELMORA_DECIMAL("classes", "multiplier", classes.multiplier, CLASS_MULTIPLIER_RANGE),
    VELMORA_DECIMAL("classes", "base_variance", classes.base_variance, VARIANCE_RANGE),
    VELMORA_DECIMAL("classes", "levelup_variance", classes.levelup_variance, VARIANCE_RANGE),
    VELMORA_DECIMAL("classes", "salary_variance", classes.salary_variance, VARIANCE_RANGE),
    VELMORA_DECIMAL("classes", "capacity_variance", classes.capacity_variance, VARIANCE_RANGE),
    VELMORA_FLAG("monsters", "enabled", monsters.enabled),
    VELMORA_FLAG("monsters", "shuffle", monsters.shuffle),
    VELMORA_DECIMAL("monsters", "multiplier", monsters.multiplier, MONSTER_MULTIPLIER_RANGE),
    VELMORA_DECIMAL("monsters", "variance", monsters.variance, VARIANCE_RANGE),
    VELMORA_FLAG("consumables", "enabled", consumables.enabled),
    VELMORA_FLAG("consumables", "shuffle", consumables.shuffle),
    VELMORA_FLAG("shops", "enabled", shops.enabled),
    VELMORA_FLAG("drops", "enabled", drops.enabled),
    VELMORA_FLAG("prices", "enabled", prices.enabled),
    SettingField{"prices", "minimum", SettingKind::whole_number, PRICE_MINIMUM_RANGE,
          [](const RunOptions& o) { return static_cast<double>(o.prices.minimum); },
          [](RunOptions& o, double v) { o.prices.minimum = static_cast<std::int64_t>(v); }},
    VELMORA_DECIMAL("prices", "variance", prices.variance, VARIANCE_RANGE),
    VELMORA_FLAG("", "exploits", exploits),
};

#undef VELMORA_FLAG
#undef VELMORA_DECIMAL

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

std::string key_of(const SettingField& field) {
    return *field.area ? std::string(field.area) + "." + field.name : std::string(field.name);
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

std::string value_text(const SettingField& field, const RunOptions& options) {
    const double value = field.get(options);
    switch (field.kind) {
        case SettingKind::flag: return value != 0 ? "true" : "false";
        case SettingKind::whole_number: return render_int(options.prices.minimum);
        case SettingKind::decimal: return render_decimal(value);
    }
    return {};
}

// "true" and "false" as the form gives a switch; numbers as the dialogue
// takes its answers.
std::optional<double> parsed(const SettingField& field, const std::string& text) {
    switch (field.kind) {
        case SettingKind::flag:
            if (text == "true") return 1.0;
            if (text == "false") return 0.0;
            return std::nullopt;
        case SettingKind::whole_number: {
            const auto whole = parse_integer(text);
            if (!whole) return std::nullopt;
            // Beyond the range by far, it is brought to the nearest end anyway.
            return static_cast<double>(std::clamp<std::int64_t>(*whole, -(std::int64_t{1} << 52),
                                                                 std::int64_t{1} << 52));
        }
        case SettingKind::decimal: return parse_decimal(text);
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
    for (const SettingField& field : FIELDS) {
        SettingControl control{field.area,        "",          key_of(field), "", hint_of(key_of(field)),
                               field.kind,        field.range, value_text(field, defaults)};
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
    for (const SettingField& field : FIELDS) values.emplace_back(key_of(field), value_text(field, shown));
    return values;
}

RunOptions settings_from_control_values(const ControlValues& values) {
    const std::vector<SettingControl> controls = setting_controls();
    for (const auto& value : values)
        if (std::none_of(controls.begin(), controls.end(),
                         [&value](const SettingControl& c) { return c.key == value.first; }))
            throw UsageError{"unknown setting " + value.first};
    RunOptions options;
    for (std::size_t i = 0; i < std::size(FIELDS); ++i) {
        const SettingControl& control = controls[i];
        const auto given = std::find_if(values.begin(), values.end(),
                                        [&control](const auto& value) { return value.first == control.key; });
        if (given == values.end()) throw UsageError{"the setting " + control.key + " is missing"};
        const std::optional<double> value = parsed(FIELDS[i], given->second);
        if (!value)
            throw UsageError{control.label + " (" + control.key + "): \"" + given->second + "\" is not " +
                             kind_words(control.kind)};
        FIELDS[i].set(options, *value);
    }
    return asked_settings(options);
}
