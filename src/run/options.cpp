#include "run/options.h"

void clamp_price_settings(PriceSettings& prices) {
    prices.variance = clamp(prices.variance, 0.0, 1.0);
    prices.minimum = clamp<std::int64_t>(prices.minimum, 2, 1000);
}

void clamp_equipment_settings(EquipmentOptions& equipment) {
    equipment.multiplier = clamp(equipment.multiplier, 0.05, 2.0);
    equipment.weapon_variance = clamp(equipment.weapon_variance, 0.0, 1.0);
    equipment.shield_variance = clamp(equipment.shield_variance, 0.0, 1.0);
    equipment.accessory_variance = clamp(equipment.accessory_variance, 0.0, 1.0);
}

void clamp_magic_settings(MagicOptions& magic) {
    magic.multiplier = clamp(magic.multiplier, 0.05, 2.0);
    magic.offense_variance = clamp(magic.offense_variance, 0.0, 1.0);
    magic.defense_variance = clamp(magic.defense_variance, 0.0, 1.0);
    magic.field_variance = clamp(magic.field_variance, 0.0, 1.0);
}

void clamp_class_settings(ClassOptions& classes) {
    classes.multiplier = clamp(classes.multiplier, 0.25, 3.0);
    classes.base_variance = clamp(classes.base_variance, 0.0, 1.0);
    classes.levelup_variance = clamp(classes.levelup_variance, 0.0, 1.0);
    classes.salary_variance = clamp(classes.salary_variance, 0.0, 1.0);
    classes.capacity_variance = clamp(classes.capacity_variance, 0.0, 1.0);
}

void clamp_monster_settings(MonsterOptions& monsters) {
    monsters.multiplier = clamp(monsters.multiplier, 0.25, 3.0);
    monsters.variance = clamp(monsters.variance, 0.0, 1.0);
}
