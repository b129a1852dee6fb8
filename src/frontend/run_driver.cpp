#include <optional>

#include "frontend/change_log.h"
#include "frontend/run.h"
#include "randomizers/classes.h"
#include "randomizers/consumables.h"
#include "randomizers/drops.h"
#include "randomizers/equipment.h"
#include "randomizers/magic.h"
#include "randomizers/monsters.h"
#include "randomizers/shops.h"

namespace {

// Clamps each enabled area's settings and logs them; draws nothing.
void settings_step(Run& run) {
    RunOptions& o = run.options;
    if (o.bRANDOM_PRICES) {
        clamp_price_settings(o);
        run.sOutputLog += price_settings_section(o);
    }
    if (o.bRANDOM_EQUIP) {
        clamp_equipment_settings(o);
        run.sOutputLog += equipment_settings_section(o);
    }
    if (o.bRANDOM_MAGIC) {
        clamp_magic_settings(o);
        run.sOutputLog += magic_settings_section(o);
    }
    if (o.bRANDOM_CLASS) {
        clamp_class_settings(o);
        run.sOutputLog += class_settings_section(o);
    }
    if (o.bRANDOM_MONSTER) {
        clamp_monster_settings(o);
        run.sOutputLog += monster_settings_section(o);
    }
}

// The fixed order matters: every area draws from the one generator.
void randomizers_step(Run& run) {
    const RunOptions& o = run.options;
    if (o.bRANDOM_EQUIP) randomize_equipment(run);
    if (o.bRANDOM_MAGIC) randomize_magic(run);
    if (o.bRANDOM_CLASS) randomize_classes(run);
    if (o.bRANDOM_MONSTER) randomize_monsters(run);
    if (o.bRANDOM_SHOPS) randomize_shops(run);
    if (o.bRANDOM_DROPS) randomize_drops(run);
    if (o.bRANDOM_CONSUME) randomize_consumables(run);
}

}  // namespace

void run_main(Console& console, const std::string& pacfile_path) {
    Run run{console, load_pacfile(pacfile_path), {}, {}, {}};
    run.options = ask_run_options(console);
    run.generator = seeded_generator(run.options.sSEED);
    run.sOutputLog = log_header(run.options);
    settings_step(run);
    randomizers_step(run);

    // Nothing of the run reaches the disk before this point.
    std::optional<PendingLog> log;
    if (run.options.bOUTPUTLOG) log.emplace(run.sOutputLog, run.options.sSEED);

    say(console, "Writing to GAME.PAC...");
    save_pacfile(run.DATA_BASE, pacfile_path);
    say(console, "Done.");

    if (log) {
        say(console, "Writing to output log...");
        write_output_log(*log);
        say(console, "Done.");
    }
}
