// A run's settings as people read them: every area on or off and, for an
// area that is on, its shuffle, multiplier, variances or price floor, then
// whether exploits are allowed. The decimals read exactly as the change log
// prints them. The report, the spoiler file and any other front end show
// these instead of the opaque settings string.
#pragma once

#include <string>
#include <vector>

#include "run/options.h"
#include "run/setting_list.h"

struct ReadableSetting {
    std::string key;    // as a settings file names it: "weapon_variance"
    std::string label;  // as the list labels it for players: "Weapon Strength Variance"
    std::string value;  // "yes" or "no", "20", "0.5"
    SettingKind kind = SettingKind::flag;
};

struct ReadableArea {
    std::string key;    // as a settings file names it: "equipment"
    std::string title;  // "Equipment"
    std::vector<ReadableSetting> settings;  // "enabled" first; the others only when enabled
};

struct ReadableSettings {
    std::vector<ReadableArea> areas;  // in the change log header's order, prices last
    bool exploits = false;
};

ReadableSettings readable_settings(const RunOptions& options);

// "yes" or "no".
std::string readable_flag(bool value);
