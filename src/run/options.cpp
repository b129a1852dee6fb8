#include "run/options.h"

namespace {

double clamped(double value, SettingRange range) { return clamp(value, range.lowest, range.highest); }

}  // namespace

void clamp_price_settings(PriceSettings& prices) {
    prices.variance = clamped(prices.variance, VARIANCE_RANGE);
    prices.minimum = clamp(prices.minimum, static_cast<std::int64_t>(PRICE_MINIMUM_RANGE.lowest),
                           static_cast<std::int64_t>(PRICE_MINIMUM_RANGE.highest));
}

void clamp_equipment_settings(EquipmentOptions& equipment) {
    equipment.multiplier = clamped(equipment.multiplier, EQUIPMENT_MULTIPLIER_RANGE);
    equipment.weapon_variance = clamped(equipment.weapon_variance, VARIANCE_RANGE);
    equipment.shield_variance = clamped(equipment.shield_variance, VARIANCE_RANGE);
    equipment.accessory_variance = clamped(equipment.accessory_variance, VARIANCE_RANGE);
}

void clamp_magic_settings(MagicOptions& magic) {
    magic.multiplier = clamped(magic.multiplier, MAGIC_MULTIPLIER_RANGE);
    magic.offense_variance = clamped(magic.offense_variance, VARIANCE_RANGE);
    magic.defense_variance = clamped(magic.defense_variance, VARIANCE_RANGE);
    magic.field_variance = clamped(magic.field_variance, VARIANCE_RANGE);
}

void clamp_class_settings(ClassOptions& classes) {
    classes.multiplier = clamped(classes.multiplier, CLASS_MULTIPLIER_RANGE);
    classes.base_variance = clamped(classes.base_variance, VARIANCE_RANGE);
    classes.levelup_variance = clamped(classes.levelup_variance, VARIANCE_RANGE);
    classes.salary_variance = clamped(classes.salary_variance, VARIANCE_RANGE);
    classes.capacity_variance = clamped(classes.capacity_variance, VARIANCE_RANGE);
}

void clamp_monster_settings(MonsterOptions& monsters) {
    monsters.multiplier = clamped(monsters.multiplier, MONSTER_MULTIPLIER_RANGE);
    monsters.variance = clamped(monsters.variance, VARIANCE_RANGE);
}
