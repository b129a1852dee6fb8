/*
 * Takes an archive through whole passes, either in an endless question loop or once from given
 * settings. Both ways keep one order: begin_pass on the path, a check of the output names, the
 * optional backup, then run_once, which receives the Pass that begin_pass returned. The functions
 * called report progress through a callback bound to the console. The loop has no exit of its own,
 * so only an error ends it.
 */
#include "console/passes.h"

#include <optional>
#include <string>

#include "base/fatal.h"
#include "console/console.h"
#include "console/one_run.h"
#include "files/save_journal.h"
#include "pass/one_pass.h"
#include "platform/platform.h"
#include "run/version.h"
#include "settings/presets.h"
#include "settings/settings_file.h"
#include "settings/settings_string.h"

namespace {

void say_banner(Console& console) {
    // The banner spells the version out by hand, so a changed TOOL_VERSION fails the build here.
    static_assert(TOOL_VERSION == "1.6", "the banner shows the version");
    say(console, " -V1.6---------------------------------- ");
    say(console, " VELMORA WII RANDOMIZER");
    say(console, " --------------------------------------- \n");
}

// The callback holds a reference, so it must not outlive the console.
Say console_say(Console& console) {
    return [&console](std::string_view line) { say(console, line); };
}

std::string archive_of(const CommandLine& line) { return line.archive.value_or(std::string(DEFAULT_ARCHIVE_NAME)); }

OtherTables other_tables(const CommandLine& line) {
    return line.adopt_tables ? OtherTables::adopt : OtherTables::refuse;
}

}  // namespace

void run_passes(Console& console, const CommandLine& line) {
    say_banner(console);
    std::optional<std::string> given = line.archive;
    for (;;) {
        std::string path;
        if (given) {
            path = *given;
            // Cleared after one use, so the second pass asks for its path.
            given.reset();
            say(console, "Archive: " + path);
        } else {
            path = platform::without_surrounding_quotes(
                ask(console,
                    "Type in path to game.pac file (or leave blank for 'GAME.PAC'). "
                    "This will take a while to load.> "));
            if (path.empty()) path = "GAME.PAC";
        }
        const Pass pass = begin_pass(path, line.dry_run, other_tables(line), console_say(console));
        // No log name yet: it depends on the seed, which run_once settles before it repeats this
        // check with the name.
        check_output_names(path, line, std::nullopt);
        if (ask_yes_no(console, "Make a backup of the .pac file? [0-1] (Recommended if you haven't yet)> "))
            back_up(path, line.dry_run, pass, console_say(console));
        run_once(console, path, pass, line, std::nullopt);
    }
}

void run_from_settings(Console& console, const CommandLine& line) {
    // A settings file wins over a preset, and a preset over a string. Without the first two,
    // settings_string must hold a value.
    const RunOptions settings = line.settings_file ? read_settings_file(*line.settings_file)
                                : line.preset      ? preset_settings(*line.preset)
                                                   : decode_settings(*line.settings_string);
    const std::string path = archive_of(line);
    say_banner(console);
    say(console, "Archive: " + path);
    // A patch run writes nothing of the archive's, as a dry run does; the
    // journal of an interrupted save waits for a run that saves.
    const bool patch = line.riivolution.has_value();
    if (patch && save_journal_exists(path))
        fatal("the last save of " + shown_name(path) +
              " was interrupted; start the tool once without --riivolution to put it back");
    const Pass pass = begin_pass(path, line.dry_run || patch, other_tables(line), console_say(console));
    check_output_names(path, line, std::nullopt);
    refuse_a_run_that_changes_nothing(path, settings);
    if (line.backup) back_up(path, line.dry_run, pass, console_say(console));
    run_once(console, path, pass, line, settings);
}

// The call inside picks another overload by its argument types, path then callback, so this does
// not call itself.
void restore_original_tables(Console& console, const std::string& archive_path) {
    ::restore_original_tables(archive_path, console_say(console));
}

void print_check_code(Console& console, const std::string& archive_path) {
    say(console, "Check: " + archive_check_code(archive_path));
}
