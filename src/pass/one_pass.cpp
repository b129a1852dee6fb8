#include "pass/one_pass.h"

#include "data/archive_save.h"
#include "data/backup.h"
#include "data/fatal.h"
#include "data/save_journal.h"
#include "platform/platform.h"
#include "randomizers/run_order.h"
#include "run/change_log.h"
#include "run/check_code.h"
#include "run/readable_settings.h"
#include "run/version.h"
#include "settings/settings_string.h"

namespace {

void say_table_history(TableHistory history, const Say& say) {
    if (history == TableHistory::randomized_before)
        say("The archive was randomized before; this run starts again from its original tables.");
    if (history == TableHistory::replaced)
        say("The archive's tables differ from the ones this tool recorded; they are taken as the "
            "original tables.");
}

// A journal left by an interrupted save is played back as soon as the
// archive is locked, before anything reads it.
void settle_interrupted_save(const std::string& path, bool dry_run, const Say& say) {
    if (dry_run) {
        if (save_journal_exists(path))
            fatal("the last save of " + shown_name(path) +
                  " was interrupted; start the tool once without --dry-run to put it back");
        return;
    }
    const Recovery recovery = recover_interrupted_save(path);
    if (recovery.what == Recovery::played_back)
        say("The last save of this archive was interrupted; the archive is back as it was before it.");
    if (recovery.what == Recovery::set_aside)
        say("The last save of this archive was interrupted, but the archive has changed since (" + recovery.why +
            "): it is used as it is now, and the journal of that save is kept as " +
            shown_name(recovery.set_aside_as) + ".");
}

}  // namespace

ArchiveLock begin_pass(const std::string& archive_path, bool dry_run, const Say& say) {
    ArchiveLock lock = lock_archive(archive_path);
    if (!dry_run) prepare_to_write(lock, archive_path);
    settle_interrupted_save(archive_path, dry_run, say);
    return lock;
}

void back_up(const std::string& path, bool dry_run, const Say& say) {
    if (dry_run) {
        say("Dry run: no backup was made.");
        return;
    }
    say("Making backup, this might take a while...");
    const std::string backup = shown_name(backup_path(path)), archive = shown_name(path);
    switch (make_backup(path)) {
        case BackupResult::made: say("Done."); return;
        case BackupResult::kept_without_record:
            say(backup + " was kept: " + archive +
                " has no record of its original tables, so its tables may be randomized. Move " + backup +
                " away to back up the archive as it is now.");
            return;
        case BackupResult::kept_tables_replaced:
            say(backup + " was kept: " + archive + "'s tables differ from the ones this tool recorded. Move " +
                backup + " away to back up the archive as it is now.");
            return;
    }
}

Run start_run(const std::string& archive_path, const Say& say) {
    Run run{load_game_image(archive_path), {}, {}, {}, {}, {}, {}};
    say_table_history(start_from_original_tables(run.image), say);
    run.progress = say;
    return run;
}

void randomize(Run& run, const Say& warn) {
    run.generator = seeded_generator(run.options.seed);
    run.log = log_header(run.options);
    randomize_run(run);
    if (found_no_record(run.changes))
        warn("none of the game's tables were found in " + shown_name(platform::file_name_of(run.image.path)) +
             "; is it the game's archive?");
}

void restore_original_tables(const std::string& archive_path, const Say& say) {
    const ArchiveLock lock = begin_pass(archive_path, false, say);
    GameImage image = load_game_image(archive_path);
    const std::string name = shown_name(archive_path);
    switch (start_from_original_tables(image)) {
        case TableHistory::no_record:
            fatal(name + " has no record of its original tables (" + shown_name(table_record_path(archive_path)) +
                  "): this tool has not saved it, or the record was moved away; nothing was restored");
        case TableHistory::replaced:
            fatal(name + "'s tables differ from the ones this tool recorded; nothing was restored");
        case TableHistory::original:
            say(name + " holds its original tables already.");
            return;
        case TableHistory::randomized_before: {
            platform::HeldInterruptions held;
            say("Restoring the original tables of " + name + "...");
            save_game_image(image, archive_path);
            say("Done.");
            platform::release_interruptions();
            return;
        }
    }
}

std::string archive_check_code(const std::string& archive_path) {
    // Read while no run writes it: the code of a save half done would match nothing.
    const ArchiveLock lock = lock_archive(archive_path);
    if (save_journal_exists(archive_path))
        fatal("the last save of " + shown_name(archive_path) +
              " was interrupted; start the tool once without --check to put it back");
    return check_code(load_game_image(archive_path), &HeldWindow::loaded);
}

ReportHeader report_header(const Run& run) {
    return ReportHeader{run.options.seed,
                        encode_settings(run.options),
                        std::string(TOOL_VERSION),
                        std::string(platform::file_name_of(run.image.path)),
                        short_digest(tables_digest(run.image, &HeldWindow::original)),
                        check_code(run.image, &HeldWindow::bytes),
                        readable_settings(run.options)};
}
