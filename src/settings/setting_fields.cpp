/*
 * Ties each setting's area, name, kind and range to a pair of functions that read and write its
 * place in RunOptions. Macros build the entries of one constant table, which setting_fields()
 * hands out as a span. key_of and value_text give the text forms of an entry's key and of a value
 * read through it.
 */
#include "settings/setting_fields.h"

#include "run/change_log.h"

namespace {

constexpr SettingRange FLAG_RANGE{0, 1};

// The member path is pasted into both lambdas, so "equipment.multiplier" becomes
// o.equipment.multiplier in each. They capture nothing, which lets them convert to the plain
// function pointers of SettingField. The type must be the variant alternative that the member
// yields: std::get throws std::bad_variant_access when a value holds another one.
#define VELMORA_SETTING(area, name, kind, type, member, range)                                 \
    SettingField {                                                                             \
        area, name, kind, range, [](const RunOptions& o) { return SettingValue{o.member}; },   \
            [](RunOptions& o, const SettingValue& v) { o.member = std::get<type>(v); }         \
    }
// The two shorthands fix kind and C++ type together, so that an entry cannot name one and store
// the other.
#define VELMORA_FLAG(area, name, member) VELMORA_SETTING(area, name, SettingKind::flag, bool, member, FLAG_RANGE)
#define VELMORA_DECIMAL(area, name, member, range) \
    VELMORA_SETTING(area, name, SettingKind::decimal, double, member, range)

// A new entry's place matters, since users of the list see this order. The minimum price spells
// out the full macro because it is the one whole number.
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
    VELMORA_SETTING("prices", "minimum", SettingKind::whole_number, std::int64_t, prices.minimum,
                    PRICE_MINIMUM_RANGE),
    VELMORA_DECIMAL("prices", "variance", prices.variance, VARIANCE_RANGE),
    VELMORA_FLAG("", "exploits", exploits),
};

#undef VELMORA_SETTING
#undef VELMORA_FLAG
#undef VELMORA_DECIMAL

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const SettingField> setting_fields() { return FIELDS; }

// The test looks at the first character: an empty area gives the bare name without a leading
// point. The area must not be a null pointer.
std::string key_of(const SettingField& field) {
    return *field.area ? std::string(field.area) + "." + field.name : std::string(field.name);
}

// get_if gives null when the variant holds another kind, so each line falls through to the next;
// the double is what remains.
std::string value_text(const SettingValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
    if (const std::int64_t* whole = std::get_if<std::int64_t>(&value)) return render_int(*whole);
    return render_decimal(std::get<double>(value));
}
