#include "settings/presets.h"

#include "settings/settings_string.h"
#include "settings/usage_error.h"

namespace {

// Prices, shops and drops, and the stats varied a little around the game's
// own: the game stays the one players know, with new things to find.
RunOptions gentle() {
    RunOptions o;
    o.equipment = {true, false, 1.0, 0.2, 0.2, 0.2};
    o.magic = {true, false, 1.0, 0.2, 0.2, 0.2};
    o.consumables.enabled = true;
    o.shops.enabled = true;
    o.drops.enabled = true;
    o.prices = {true, 10, 0.2};
    return o;
}

// Every area, values drawn afresh, strong variances; exploits stay off.
RunOptions wild() {
    RunOptions o;
    o.equipment = {true, true, 1.0, 0.8, 0.8, 0.8};
    o.magic = {true, true, 1.0, 0.8, 0.8, 0.8};
    o.classes = {true, true, 1.0, 0.8, 0.8, 0.8, 0.8};
    o.monsters = {true, true, 1.0, 0.8};
    o.consumables = {true, true};
    o.shops.enabled = true;
    o.drops.enabled = true;
    o.prices = {true, 2, 0.8};
    return o;
}

// Only where things are found: the shops' stock and what monsters and loot
// spaces give; every number stays as it was.
RunOptions shops_and_drops() {
    RunOptions o;
    o.shops.enabled = true;
    o.drops.enabled = true;
    return o;
}

}  // namespace

const std::vector<Preset>& presets() {
    static const std::vector<Preset> all{
        {"gentle", "New shops, drops and prices; equipment and magic varied a little.", encode_settings(gentle())},
        {"wild", "Every area drawn afresh, with strong variances; exploits stay off.", encode_settings(wild())},
        {"shops-and-drops", "Only the shops' stock and the drops change; stats and prices stay.",
         encode_settings(shops_and_drops())},
    };
    return all;
}

RunOptions preset_settings(std::string_view name) {
    for (const Preset& preset : presets())
        if (preset.name == name) return decode_settings(preset.settings);
    throw UsageError{"unknown preset \"" + std::string(name) + "\"; the presets are " + preset_names()};
}

std::string preset_names() {
    std::string names;
    const std::vector<Preset>& all = presets();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) names += i + 1 == all.size() ? " and " : ", ";
        names += all[i].name;
    }
    return names;
}
