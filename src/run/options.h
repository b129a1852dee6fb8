// The settings of one run, grouped by area: which areas to randomize, whether
// each is seriously randomized (values drawn afresh instead of varied), how
// strongly, the price floor, exploits, the seed and whether to save the log.
// Filled by the questions (or a settings file), clamped per enabled area,
// then only read.
#pragma once

#include <cstdint>
#include <string>

#include "game/draws.h"

struct EquipmentOptions {
    bool enabled = false;
    bool shuffle = false;
    double multiplier = 0.0;
    double weapon_variance = 0.0;
    double shield_variance = 0.0;
    double accessory_variance = 0.0;
};

struct MagicOptions {
    bool enabled = false;
    bool shuffle = false;
    double multiplier = 0.0;
    double offense_variance = 0.0;
    double defense_variance = 0.0;
    double field_variance = 0.0;
};

struct ClassOptions {
    bool enabled = false;
    bool shuffle = false;
    double multiplier = 0.0;  // does not touch the inventory capacities
    double base_variance = 0.0;
    double levelup_variance = 0.0;
    double salary_variance = 0.0;
    double capacity_variance = 0.0;
};

struct MonsterOptions {
    bool enabled = false;
    bool shuffle = false;
    double multiplier = 0.0;
    double variance = 0.0;
};

struct ConsumableOptions {
    bool enabled = false;
    bool shuffle = false;  // prices drawn afresh; set only with prices randomized too
};

struct AreaSwitch {
    bool enabled = false;
};

struct RunOptions {
    EquipmentOptions equipment;
    MagicOptions magic;
    ClassOptions classes;
    MonsterOptions monsters;
    ConsumableOptions consumables;
    AreaSwitch shops;
    AreaSwitch drops;
    PriceSettings prices;
    bool exploits = false;
    std::string seed;
    bool save_log = false;
};

// The range of each setting; a value outside is brought to its nearest end.
struct SettingRange {
    double lowest;
    double highest;
};
inline constexpr SettingRange EQUIPMENT_MULTIPLIER_RANGE{0.05, 2.0};
inline constexpr SettingRange MAGIC_MULTIPLIER_RANGE{0.05, 2.0};
inline constexpr SettingRange CLASS_MULTIPLIER_RANGE{0.25, 3.0};
inline constexpr SettingRange MONSTER_MULTIPLIER_RANGE{0.25, 3.0};
inline constexpr SettingRange VARIANCE_RANGE{0.0, 1.0};
inline constexpr SettingRange PRICE_MINIMUM_RANGE{2, 1000};

// Each brings an enabled area's settings into their ranges; a value already
// in range is left exactly as it is (-0.0 included). Clamping twice changes
// nothing.
void clamp_price_settings(PriceSettings& prices);
void clamp_equipment_settings(EquipmentOptions& equipment);
void clamp_magic_settings(MagicOptions& magic);
void clamp_class_settings(ClassOptions& classes);
void clamp_monster_settings(MonsterOptions& monsters);
