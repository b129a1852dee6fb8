/*
 * Holds the tables of settings and areas and answers questions about them. A row reaches its value
 * through the getter and setter that member<>() builds at compile time, so the functions here need
 * only a row and a RunOptions. Rows and areas are tied together by the area's text alone, and a
 * switch is recognised by the name "enabled", so a renamed area must change in SETTINGS, in AREAS,
 * in any `needs` that mentions it and in callers that pass the name. Both tables are constant, and
 * the only state read is the RunOptions passed in.
 */
#include "run/setting_list.h"

#include "run/change_log.h"

namespace {

// Fills the range that every row must have. clamp_area does not apply it, since it changes only
// whole numbers and decimals.
constexpr SettingRange FLAG_RANGE{0, 1};

// These hints are shared by the rows they fit word for word. Magic and consumables word their own
// shuffle hints because those draw potencies or prices, not stats, so an edit here does not reach
// them.
constexpr std::string_view SHUFFLE_HINT = "Draws the stats afresh instead of varying the game's own.";
constexpr std::string_view MULTIPLIER_HINT = "Scales the stats: 1 keeps the game's strength.";
constexpr std::string_view VARIANCE_HINT = "How far each value may move from the game's own: 0 not at all.";

using O = RunOptions;
using E = EquipmentOptions;
using M = MagicOptions;
using C = ClassOptions;
using N = MonsterOptions;
using P = PriceSettings;

// The switch word of the settings string: bit 0-7 the areas' switches, 8-12
// the shuffles, 13 exploits. A new flag takes a free bit; a bit never moves.
constexpr Setting SETTINGS[] = {
    {"equipment", "enabled", member<&O::equipment, &E::enabled>(), FLAG_RANGE, 0, "Randomized",
     "Randomized Equipment", "New stats and prices for weapons, shields and accessories.", 0},
    {"equipment", "shuffle", member<&O::equipment, &E::shuffle>(), FLAG_RANGE, 0, "Seriously Randomized",
     "Seriously Randomized Equipment", SHUFFLE_HINT, 8},
    {"equipment", "multiplier", member<&O::equipment, &E::multiplier>(), EQUIPMENT_MULTIPLIER_RANGE, 1.0,
     "Equipment Strength Multiplier", "Equipment Strength Multiplier", MULTIPLIER_HINT},
    {"equipment", "weapon_variance", member<&O::equipment, &E::weapon_variance>(), VARIANCE_RANGE, 0.0,
     "Weapon Strength Variance", "Weapon Strength Variance", VARIANCE_HINT},
    {"equipment", "shield_variance", member<&O::equipment, &E::shield_variance>(), VARIANCE_RANGE, 0.0,
     "Shield Strength Variance", "Shield Strength Variance", VARIANCE_HINT},
    {"equipment", "accessory_variance", member<&O::equipment, &E::accessory_variance>(), VARIANCE_RANGE, 0.0,
     "Accessory Strength Variance", "Accessory Strength Variance", VARIANCE_HINT},

    {"magic", "enabled", member<&O::magic, &M::enabled>(), FLAG_RANGE, 0, "Randomized", "Randomized Magic",
     "New potencies and prices for offense, defense and field magic.", 1},
    {"magic", "shuffle", member<&O::magic, &M::shuffle>(), FLAG_RANGE, 0, "Seriously Randomized",
     "Seriously Randomized Magic", "Draws the potencies afresh instead of varying the game's own.", 9},
    {"magic", "multiplier", member<&O::magic, &M::multiplier>(), MAGIC_MULTIPLIER_RANGE, 1.0,
     "Magic Strength Multiplier", "Magic Strength Multiplier", "Scales the potencies: 1 keeps the game's strength."},
    {"magic", "offense_variance", member<&O::magic, &M::offense_variance>(), VARIANCE_RANGE, 0.0,
     "Offensive Magic Strength Variance", "Offensive Magic Strength Variance", VARIANCE_HINT},
    {"magic", "defense_variance", member<&O::magic, &M::defense_variance>(), VARIANCE_RANGE, 0.0,
     "Defensive Magic Strength Variance", "Defensive Magic Strength Variance", VARIANCE_HINT},
    {"magic", "field_variance", member<&O::magic, &M::field_variance>(), VARIANCE_RANGE, 0.0,
     "Field Magic Strength Variance", "Field Magic Strength Variance", VARIANCE_HINT},

    {"classes", "enabled", member<&O::classes, &C::enabled>(), FLAG_RANGE, 0, "Randomized", "Randomized Classes",
     "New base stats, level-up bonuses, salaries and inventory sizes for the classes.", 2},
    {"classes", "shuffle", member<&O::classes, &C::shuffle>(), FLAG_RANGE, 0, "Seriously Randomized",
     "Seriously Randomized Classes", SHUFFLE_HINT, 10},
    {"classes", "multiplier", member<&O::classes, &C::multiplier>(), CLASS_MULTIPLIER_RANGE, 1.0,
     "Class Strength Multiplier", "Class Strength Multiplier", MULTIPLIER_HINT, -1, "", "not inventory capacity"},
    {"classes", "base_variance", member<&O::classes, &C::base_variance>(), VARIANCE_RANGE, 0.0,
     "Class Base Stats Strength Variance", "Class Base Stats Strength Variance", VARIANCE_HINT},
    {"classes", "levelup_variance", member<&O::classes, &C::levelup_variance>(), VARIANCE_RANGE, 0.0,
     "Class Level Up Bonus Strength Variance", "Class Level Up Bonus Strength Variance", VARIANCE_HINT},
    {"classes", "salary_variance", member<&O::classes, &C::salary_variance>(), VARIANCE_RANGE, 0.0,
     "Class Salary Strength Variance", "Class Salary Strength Variance", VARIANCE_HINT},
    {"classes", "capacity_variance", member<&O::classes, &C::capacity_variance>(), VARIANCE_RANGE, 0.0,
     "Class Inventory Capacity Strength Variance", "Class Inventory Capacity Strength Variance", VARIANCE_HINT},

    {"monsters", "enabled", member<&O::monsters, &N::enabled>(), FLAG_RANGE, 0, "Randomized",
     "Randomized Monsters", "New stats, experience and gold for the monsters.", 3},
    {"monsters", "shuffle", member<&O::monsters, &N::shuffle>(), FLAG_RANGE, 0, "Seriously Randomized",
     "Seriously Randomized Monsters", SHUFFLE_HINT, 11},
    {"monsters", "multiplier", member<&O::monsters, &N::multiplier>(), MONSTER_MULTIPLIER_RANGE, 1.0,
     "Monster Strength Multiplier", "Monster Strength Multiplier", MULTIPLIER_HINT},
    {"monsters", "variance", member<&O::monsters, &N::variance>(), VARIANCE_RANGE, 0.0,
     "Monster Base Stats Strength Variance", "Monster Base Stats Strength Variance", VARIANCE_HINT},

    {"consumables", "enabled", member<&O::consumables, &ConsumableOptions::enabled>(), FLAG_RANGE, 0, "Randomized",
     "Randomized Consumables", "New prices for items and new values for gifts.", 4},
    {"consumables", "shuffle", member<&O::consumables, &ConsumableOptions::shuffle>(), FLAG_RANGE, 0,
     "Seriously Randomized Consumable Prices", "Seriously Randomized Consumable Prices",
     "Draws prices and gift values afresh instead of varying the game's own.", 12, "prices",
     "consumable item prices, only with [prices] enabled too"},

    {"shops", "enabled", member<&O::shops, &AreaSwitch::enabled>(), FLAG_RANGE, 0, "Randomized",
     "Randomized Shops", "New stock in the weapon, item and magic shops.", 5},
    {"drops", "enabled", member<&O::drops, &AreaSwitch::enabled>(), FLAG_RANGE, 0, "Randomized",
     "Randomized Drops", "New items in monster drops and on the map's loot spaces.", 6},

    {"prices", "enabled", member<&O::prices, &P::enabled>(), FLAG_RANGE, 0, "Randomized", "Randomized Prices",
     "New prices for the equipment, magic and items of the areas that are on.", 7},
    {"prices", "minimum", member<&O::prices, &P::minimum>(), PRICE_MINIMUM_RANGE, 2, "Minimum Price",
     "Minimum Price", "No new price is below this.", -1, "", "", true},
    {"prices", "variance", member<&O::prices, &P::variance>(), VARIANCE_RANGE, 0.0, "Price Variance",
     "Price Variance", VARIANCE_HINT},

    {"", "exploits", member<&O::exploits>(), FLAG_RANGE, 0, "Exploits Allowed", "",
     "Lets shops and loot spaces offer any item of their kind, not only the usual ones; "
     "not recommended for serious play.",
     13},
};

// Each key must equal the area text of its rows in SETTINGS, since readable_area selects rows by
// comparing the two; a key without rows would show as an area with no settings. Exploits has no
// entry here because its area is "".
constexpr SettingArea AREAS[] = {
    {"equipment", "Equipment"}, {"magic", "Magic"}, {"classes", "Classes"}, {"monsters", "Monsters"},
    {"consumables", "Consumables"}, {"shops", "Shops"}, {"drops", "Drops"}, {"prices", "Prices"},
};

}  // namespace

// The span views the constant table itself, so it stays valid for the whole program and so do
// pointers to its rows.
std::span<const Setting> setting_list() { return SETTINGS; }

std::span<const SettingArea> setting_areas() { return AREAS; }

// The area prefix is what makes a key unique, as names such as "enabled", "shuffle" and
// "multiplier" recur in several areas.
std::string key_of(const Setting& setting) {
    return setting.area.empty() ? std::string(setting.name)
                                : std::string(setting.area) + "." + std::string(setting.name);
}

// The list stores every fallback as a double, and this turns it into the type the setting's member
// holds: 0 becomes false for equipment.enabled, 2 becomes the integer 2 for prices.minimum, and
// 1.0 stays a double for equipment.multiplier. The type matters because a member's setter reads
// the variant with std::get, which throws when another type is inside.
SettingValue fallback_value(const Setting& setting) {
    switch (setting.member.kind) {
        case SettingKind::flag: return SettingValue{setting.fallback != 0};
        // The cast drops any fraction, so a whole number's fallback has to be whole in the list.
        case SettingKind::whole_number: return SettingValue{static_cast<std::int64_t>(setting.fallback)};
        case SettingKind::decimal: return SettingValue{setting.fallback};
    }
    // Reached only if the kind is none of the enumerators; it gives the function a result on every
    // path.
    return SettingValue{setting.fallback};
}

// The test for an area comes first because a setting of no area has no switch, whatever its name.
bool is_area_switch(const Setting& setting) { return !setting.area.empty() && setting.name == "enabled"; }

// Finds the area's switch row and reads its current value from the options. A name that has no
// switch row, such as a misspelt one, counts as off and raises no error.
bool area_enabled(const RunOptions& options, std::string_view area) {
    if (area.empty()) return true;
    // std::get<bool> throws on any other type, so a row named "enabled" that has an area must be a
    // flag.
    for (const Setting& setting : SETTINGS)
        if (setting.area == area && is_area_switch(setting)) return std::get<bool>(setting.member.get(options));
    return false;
}

// Looks only at switches, not at the setting's own value. For example consumables.shuffle needs
// "prices", so it counts only while both consumables and prices are on, even if the flag itself is
// true. Exploits has neither an area nor a need and so counts in every run. An area's switch is a
// setting of that area too, so it does not count while it is off.
bool setting_counts(const RunOptions& options, const Setting& setting) {
    return area_enabled(options, setting.area) && (setting.needs.empty() || area_enabled(options, setting.needs));
}

// Differs from the readable settings' wording in the flags alone, which read "true" and "false"
// here and "yes" and "no" there; numbers go through the same two render functions.
std::string value_text(const SettingValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
    if (const std::int64_t* whole = std::get_if<std::int64_t>(&value)) return render_int(*whole);
    // Bool and int64 have returned by now, so the variant holds a double and std::get finds it.
    return render_decimal(std::get<double>(value));
}
