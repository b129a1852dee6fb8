#include "console/passes.h"

#include <optional>
#include <string>

#include "console/console.h"
#include "console/one_run.h"
#include "settings/presets.h"
#include "settings/settings_file.h"
#include "settings/settings_string.h"
#include "run/version.h"
#include "data/archive_lock.h"
#include "data/archive_save.h"
#include "data/backup.h"
#include "data/fatal.h"
#include "data/save_journal.h"
#include "data/table_record.h"
#include "platform/platform.h"
#include "run/check_code.h"

namespace {

void say_banner(Console& console) {
    static_assert(TOOL_VERSION == "1.6", "the banner shows the version");
    say(console, " -V1.6---------------------------------- ");
    say(console, " VELMORA WII RANDOMIZER");
    say(console, " --------------------------------------- \n");
}

// A journal left by an interrupted save is played back as soon as the
// archive is locked, before anything reads it. A dry run writes nothing, so
// it stops instead.
void settle_interrupted_save(Console& console, const std::string& path, bool dry_run) {
    if (dry_run) {
        if (save_journal_exists(path))
            fatal("the last save of " + shown_name(path) +
                  " was interrupted; start the tool once without --dry-run to put it back");
        return;
    }
    const Recovery recovery = recover_interrupted_save(path);
    if (recovery.what == Recovery::played_back)
        say(console, "The last save of this archive was interrupted; the archive is back as it was before it.");
    if (recovery.what == Recovery::set_aside)
        say(console, "The last save of this archive was interrupted, but the archive has changed since (" +
                         recovery.why + "): it is used as it is now, and the journal of that save is kept as " +
                         shown_name(recovery.set_aside_as) + ".");
}

void back_up(Console& console, const std::string& path, bool dry_run) {
    if (dry_run) {
        say(console, "Dry run: no backup was made.");
        return;
    }
    say(console, "Making backup, this might take a while...");
    const std::string backup = shown_name(backup_path(path)), archive = shown_name(path);
    switch (make_backup(path)) {
        case BackupResult::made: say(console, "Done."); return;
        case BackupResult::kept_without_record:
            say(console, backup + " was kept: " + archive +
                             " has no record of its original tables, so its tables may be randomized. Move " + backup +
                             " away to back up the archive as it is now.");
            return;
        case BackupResult::kept_tables_replaced:
            say(console, backup + " was kept: " + archive +
                             "'s tables differ from the ones this tool recorded. Move " + backup +
                             " away to back up the archive as it is now.");
            return;
    }
}

std::string archive_of(const CommandLine& line) { return line.archive.value_or("GAME.PAC"); }

}  // namespace

void run_passes(Console& console, const CommandLine& line) {
    say_banner(console);
    std::optional<std::string> given = line.archive;
    for (;;) {
        std::string path;
        if (given) {
            path = *given;
            given.reset();
            say(console, "Archive: " + path);
        } else {
            path = platform::without_surrounding_quotes(
                ask(console,
                    "Type in path to game.pac file (or leave blank for 'GAME.PAC'). "
                    "This will take a while to load.> "));
            if (path.empty()) path = "GAME.PAC";
        }
        const ArchiveLock lock = lock_archive(path);
        if (!line.dry_run) prepare_to_write(lock, path);
        settle_interrupted_save(console, path, line.dry_run);
        check_output_names(path, line, std::nullopt);
        if (ask_yes_no(console, "Make a backup of the .pac file? [0-1] (Recommended if you haven't yet)> "))
            back_up(console, path, line.dry_run);
        run_once(console, path, line, std::nullopt);
    }
}

void run_from_settings(Console& console, const CommandLine& line) {
    const RunOptions settings = line.settings_file ? read_settings_file(*line.settings_file)
                                : line.preset      ? preset_settings(*line.preset)
                                                   : decode_settings(*line.settings_string);
    const std::string path = archive_of(line);
    say_banner(console);
    say(console, "Archive: " + path);
    const ArchiveLock lock = lock_archive(path);
    if (!line.dry_run) prepare_to_write(lock, path);
    settle_interrupted_save(console, path, line.dry_run);
    check_output_names(path, line, std::nullopt);
    if (line.backup) back_up(console, path, line.dry_run);
    run_once(console, path, line, settings);
}

void restore_original_tables(Console& console, const std::string& archive_path) {
    const ArchiveLock lock = lock_archive(archive_path);
    prepare_to_write(lock, archive_path);
    settle_interrupted_save(console, archive_path, false);
    GameImage image = load_game_image(archive_path);
    const std::string name = shown_name(archive_path);
    switch (start_from_original_tables(image)) {
        case TableHistory::no_record:
            fatal(name + " has no record of its original tables (" + shown_name(table_record_path(archive_path)) +
                  "): this tool has not saved it, or the record was moved away; nothing was restored");
        case TableHistory::replaced:
            fatal(name + "'s tables differ from the ones this tool recorded; nothing was restored");
        case TableHistory::original:
            say(console, name + " holds its original tables already.");
            return;
        case TableHistory::randomized_before: {
            platform::HeldInterruptions held;
            say(console, "Restoring the original tables of " + name + "...");
            save_game_image(image, archive_path);
            say(console, "Done.");
            platform::release_interruptions();
            return;
        }
    }
}

void print_check_code(Console& console, const std::string& archive_path) {
    // Read while no run writes it: the code of a save half done would match nothing.
    const ArchiveLock lock = lock_archive(archive_path);
    if (save_journal_exists(archive_path))
        fatal("the last save of " + shown_name(archive_path) +
              " was interrupted; start the tool once without --check to put it back");
    say(console, "Check: " + check_code(load_game_image(archive_path), &HeldWindow::loaded));
}
