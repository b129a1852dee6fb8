#include "run/readable_settings.h"

#include "run/change_log.h"

namespace {

ReadableSetting flag(std::string key, std::string label, bool value) {
    return {std::move(key), std::move(label), readable_flag(value), SettingKind::flag};
}

ReadableSetting decimal(std::string key, std::string label, double value) {
    return {std::move(key), std::move(label), render_decimal(value), SettingKind::decimal};
}

// An area that is off shows only that: its other values are not part of the run.
ReadableArea area(std::string key, std::string title, bool enabled, std::vector<ReadableSetting> settings) {
    ReadableArea shown{std::move(key), std::move(title), {flag("enabled", "Randomized", enabled)}};
    if (enabled) shown.settings.insert(shown.settings.end(), settings.begin(), settings.end());
    return shown;
}

ReadableSetting shuffle(bool value) { return flag("shuffle", "Seriously Randomized", value); }

}  // namespace

std::string readable_flag(bool value) { return value ? "yes" : "no"; }

ReadableSettings readable_settings(const RunOptions& o) {
    ReadableSettings shown;
    shown.exploits = o.exploits;
    const EquipmentOptions& e = o.equipment;
    shown.areas.push_back(area("equipment", "Equipment", e.enabled,
                               {shuffle(e.shuffle),
                                decimal("multiplier", "Equipment Strength Multiplier", e.multiplier),
                                decimal("weapon_variance", "Weapon Strength Variance", e.weapon_variance),
                                decimal("shield_variance", "Shield Strength Variance", e.shield_variance),
                                decimal("accessory_variance", "Accessory Strength Variance",
                                        e.accessory_variance)}));
    const MagicOptions& m = o.magic;
    shown.areas.push_back(area("magic", "Magic", m.enabled,
                               {shuffle(m.shuffle),
                                decimal("multiplier", "Magic Strength Multiplier", m.multiplier),
                                decimal("offense_variance", "Offensive Magic Strength Variance", m.offense_variance),
                                decimal("defense_variance", "Defensive Magic Strength Variance", m.defense_variance),
                                decimal("field_variance", "Field Magic Strength Variance", m.field_variance)}));
    const ClassOptions& c = o.classes;
    shown.areas.push_back(
        area("classes", "Classes", c.enabled,
             {shuffle(c.shuffle), decimal("multiplier", "Class Strength Multiplier", c.multiplier),
              decimal("base_variance", "Class Base Stats Strength Variance", c.base_variance),
              decimal("levelup_variance", "Class Level Up Bonus Strength Variance", c.levelup_variance),
              decimal("salary_variance", "Class Salary Strength Variance", c.salary_variance),
              decimal("capacity_variance", "Class Inventory Capacity Strength Variance", c.capacity_variance)}));
    const MonsterOptions& n = o.monsters;
    shown.areas.push_back(area("monsters", "Monsters", n.enabled,
                               {shuffle(n.shuffle),
                                decimal("multiplier", "Monster Strength Multiplier", n.multiplier),
                                decimal("variance", "Monster Base Stats Strength Variance", n.variance)}));
    shown.areas.push_back(area("consumables", "Consumables", o.consumables.enabled,
                               {flag("shuffle", "Seriously Randomized Consumable Prices", o.consumables.shuffle)}));
    shown.areas.push_back(area("shops", "Shops", o.shops.enabled, {}));
    shown.areas.push_back(area("drops", "Drops", o.drops.enabled, {}));
    shown.areas.push_back(area("prices", "Prices", o.prices.enabled,
                               {decimal("variance", "Price Variance", o.prices.variance),
                                {"minimum", "Minimum Price", render_int(o.prices.minimum),
                                 SettingKind::whole_number}}));
    return shown;
}
