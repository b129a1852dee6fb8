#include "console/one_run.h"

#include <csignal>
#include <optional>

#include "console/console.h"
#include "console/log_file.h"
#include "console/questions.h"
#include "randomizers/run_order.h"
#include "run/change_log.h"
#include "run/run.h"

namespace {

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

void run_once(Console& console, const std::string& archive_path) {
    Run run{load_game_image(archive_path), {}, {}, {}, {}, {}};
    run.progress = [&console](std::string_view line) { say(console, line); };
    run.options = ask_run_options(console);
    run.generator = seeded_generator(run.options.seed);
    run.log = log_header(run.options);
    randomize_run(run);

    // Nothing of the run reaches the disk before this point.
    DeferredSignals signals;
    std::optional<PendingLog> log;
    if (run.options.save_log)
        log.emplace(run.log, run.options.seed);
    else
        discard_partial_log();

    say(console, "Writing to GAME.PAC...");
    save_game_image(run.image, archive_path);
    say(console, "Done.");

    if (log) {
        say(console, "Writing to output log...");
        write_output_log(*log);
        say(console, "Done.");
    }
    signals.honour();
}
