#include <csignal>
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

// Ctrl-C or a termination request that arrives while the archive and the log
// are written waits until both are complete: a save cut short would leave an
// archive that is neither the old one nor the randomized one. The signal is
// then raised again with its earlier handling, so it ends the program as it
// would have. A fatal error on the way ends the program anyway.
volatile std::sig_atomic_t deferred_signal = 0;

void defer_signal(int number) { deferred_signal = number; }

class DeferredSignals {
public:
    DeferredSignals() {
        deferred_signal = 0;
        previous_interrupt_ = std::signal(SIGINT, defer_signal);
        previous_terminate_ = std::signal(SIGTERM, defer_signal);
    }
    ~DeferredSignals() { restore(); }
    DeferredSignals(const DeferredSignals&) = delete;
    DeferredSignals& operator=(const DeferredSignals&) = delete;

    void honour() {
        restore();
        if (deferred_signal != 0) std::raise(deferred_signal);
    }

private:
    using Handler = void (*)(int);

    void restore() {
        if (previous_interrupt_ != SIG_ERR) std::signal(SIGINT, previous_interrupt_);
        if (previous_terminate_ != SIG_ERR) std::signal(SIGTERM, previous_terminate_);
        previous_interrupt_ = previous_terminate_ = SIG_ERR;
    }

    Handler previous_interrupt_ = SIG_ERR;
    Handler previous_terminate_ = SIG_ERR;
};

}  // namespace

void randomize_run(Run& run) {
    settings_step(run);
    randomizers_step(run);
}

void run_main(Console& console, const std::string& pacfile_path) {
    Run run{console, load_pacfile(pacfile_path), {}, {}, {}};
    run.options = ask_run_options(console);
    run.generator = seeded_generator(run.options.sSEED);
    run.sOutputLog = log_header(run.options);
    randomize_run(run);

    // Nothing of the run reaches the disk before this point.
    DeferredSignals signals;
    std::optional<PendingLog> log;
    if (run.options.bOUTPUTLOG)
        log.emplace(run.sOutputLog, run.options.sSEED);
    else
        discard_partial_log();

    say(console, "Writing to GAME.PAC...");
    save_pacfile(run.DATA_BASE, pacfile_path);
    say(console, "Done.");

    if (log) {
        say(console, "Writing to output log...");
        write_output_log(*log);
        say(console, "Done.");
    }
    signals.honour();
}
