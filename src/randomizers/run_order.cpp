/*
 * Carries one run through its steps. Names are read first when a report is wanted, then settings
 * are clamped and logged, and only then do the enabled areas draw and write. The steps share the
 * run's image, options, log and generator, and one set of table scans.
 */
#include "randomizers/run_order.h"

#include "game/record_fields.h"
#include "randomizers/classes.h"
#include "randomizers/consumables.h"
#include "randomizers/drops.h"
#include "randomizers/equipment.h"
#include "randomizers/names_in_tables.h"
#include "randomizers/magic.h"
#include "randomizers/monsters.h"
#include "randomizers/shops.h"
#include "run/change_log.h"
#include "run/run.h"

namespace {

// Clamps each enabled area's settings and logs them; draws nothing.
void settings_step(Run& run) {
    RunOptions& o = run.options;
    // Prices have no step of their own in randomize_run; equipment and magic pass these settings
    // to price_rule.
    if (o.prices.enabled) {
        clamp_price_settings(o.prices);
        if (o.save_log) run.log += price_settings_section(o.prices);
    }
    if (o.equipment.enabled) {
        clamp_equipment_settings(o.equipment);
        if (o.save_log) run.log += equipment_settings_section(o.equipment);
    }
    if (o.magic.enabled) {
        clamp_magic_settings(o.magic);
        if (o.save_log) run.log += magic_settings_section(o.magic);
    }
    if (o.classes.enabled) {
        clamp_class_settings(o.classes);
        if (o.save_log) run.log += class_settings_section(o.classes);
    }
    if (o.monsters.enabled) {
        clamp_monster_settings(o.monsters);
        if (o.save_log) run.log += monster_settings_section(o.monsters);
    }
}

}  // namespace

void randomize_run(Run& run) {
    TableScans scans;  // each table window scanned once, for the names and its area
    // Comes before any area writes to the image, so the names are those from before the run's
    // changes.
    if (run.wants_report) run.names = read_game_names(run.image, scans);
    settings_step(run);
    // The fixed order matters: every area draws from the one generator.
    const RunOptions& o = run.options;
    // With the same seed, switching equipment on or off can change the draws of every area after
    // it.
    if (o.equipment.enabled) randomize_equipment(run, scans);
    if (o.magic.enabled) randomize_magic(run, scans);
    if (o.classes.enabled) randomize_classes(run, scans);
    if (o.monsters.enabled) randomize_monsters(run, scans);
    if (o.shops.enabled) randomize_shops(run, scans);
    if (o.drops.enabled) randomize_drops(run, scans);
    if (o.consumables.enabled) randomize_consumables(run, scans);
}
