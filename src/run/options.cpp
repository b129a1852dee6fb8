/*
 * Brings the numbers of one area's settings into the ranges the setting list gives. The public
 * functions differ only in the RunOptions member and the area name they pass to clamp_in_place.
 * The two must belong together: clamp_area changes just the rows of the named area, so a mismatch
 * would hand the values back unclamped.
 */
#include "run/options.h"

#include "run/setting_list.h"

namespace {

// Every number of the area brought into its range, as the list gives it.
void clamp_area(RunOptions& options, std::string_view area) {
    // The area's switch is not consulted, so an area that is off is clamped as well.
    for (const Setting& setting : setting_list()) {
        if (setting.area != area) continue;
        const SettingValue value = setting.member.get(options);
        const SettingRange range = setting.range;
        if (const double* decimal = std::get_if<double>(&value))
            setting.member.set(options, SettingValue{clamp(*decimal, range.lowest, range.highest)});
        else if (const std::int64_t* whole = std::get_if<std::int64_t>(&value))
            setting.member.set(options, SettingValue{clamp(*whole, static_cast<std::int64_t>(range.lowest),
                                                           static_cast<std::int64_t>(range.highest))});
    }
}

// The list's getters and setters work on a whole RunOptions, so the values travel through a
// scratch one.
template <class Area>
void clamp_in_place(Area& values, Area RunOptions::*place, std::string_view area) {
    RunOptions options;
    options.*place = values;
    clamp_area(options, area);
    values = options.*place;
}

}  // namespace

void clamp_price_settings(PriceSettings& prices) { clamp_in_place(prices, &RunOptions::prices, "prices"); }

void clamp_equipment_settings(EquipmentOptions& equipment) {
    clamp_in_place(equipment, &RunOptions::equipment, "equipment");
}

void clamp_magic_settings(MagicOptions& magic) { clamp_in_place(magic, &RunOptions::magic, "magic"); }

void clamp_class_settings(ClassOptions& classes) { clamp_in_place(classes, &RunOptions::classes, "classes"); }

void clamp_monster_settings(MonsterOptions& monsters) {
    clamp_in_place(monsters, &RunOptions::monsters, "monsters");
}
