#include "console/one_run.h"

#include <optional>

#include "console/console.h"
#include "console/log_file.h"
#include "console/questions.h"
#include "data/archive_save.h"
#include "data/table_record.h"
#include "platform/platform.h"
#include "randomizers/run_order.h"
#include "run/change_log.h"
#include "run/run.h"

void say_table_history(Console& console, TableHistory history) {
    if (history == TableHistory::randomized_before)
        say(console, "The archive was randomized before; this run starts again from its original tables.");
    if (history == TableHistory::replaced)
        say(console,
            "The archive's tables differ from the ones this tool recorded; they are taken as the "
            "original tables.");
}

void run_once(Console& console, const std::string& archive_path) {
    Run run{load_game_image(archive_path), {}, {}, {}, {}, {}};
    say_table_history(console, start_from_original_tables(run.image));
    run.progress = [&console](std::string_view line) { say(console, line); };
    run.options = ask_run_options(console);
    run.generator = seeded_generator(run.options.seed);
    run.log = log_header(run.options);
    randomize_run(run);

    // Nothing of the run reaches the disk before this point, and an
    // interruption from here on waits until the archive and the log are
    // complete.
    platform::HeldInterruptions held;
    std::optional<NewFile> log;
    if (run.options.save_log) log.emplace(prepare_output_log(run.log, run.options.seed));

    say(console, "Writing to GAME.PAC...");
    save_game_image(run.image, archive_path);
    say(console, "Done.");

    if (log) {
        say(console, "Writing to output log...");
        write_output_log(*log);
        say(console, "Done.");
    }
    platform::release_interruptions();
}
