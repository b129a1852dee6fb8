/*
 * Carries an archive from its lock to its save: begin_pass yields the lock and the table choice,
 * start_run loads the image and puts its original tables in place, randomize changes that image in
 * memory, and save_run decides whether it reaches the disk. The caller sets the run's options
 * between start_run and randomize, and keeps the Pass alive until the save is over, because the
 * lock lives in it. The summary is taken from the randomized image and then feeds both the spoken
 * lines and the report header. Restoring and reading a check code are shorter ways through the
 * same lock and load.
 */
#include "pass/one_pass.h"

#include <algorithm>

#include "base/fatal.h"
#include "base/text_codes.h"
#include "files/archive_save.h"
#include "files/backup.h"
#include "files/save_journal.h"
#include "game/table_directory.h"
#include "platform/platform.h"
#include "randomizers/run_order.h"
#include "run/change_log.h"
#include "run/check_code.h"
#include "run/readable_settings.h"
#include "run/setting_list.h"
#include "run/version.h"
#include "settings/readable_seed.h"
#include "settings/settings_string.h"

namespace {

void say_table_history(TableHistory history, const Say& say) {
    if (history == TableHistory::randomized_before)
        say("The archive was randomized before; this run starts again from its original tables.");
    if (history == TableHistory::adopted)
        say("As --adopt-tables asks, the archive's tables as they are now are taken as its original tables.");
}

// A journal left by an interrupted save is played back as soon as the
// archive is locked, before anything reads it. True when it was set aside.
bool settle_interrupted_save(const std::string& path, bool dry_run, const Say& say) {
    if (dry_run) {
        if (save_journal_exists(path))
            fatal("the last save of " + shown_name(path) +
                  " was interrupted; start the tool once without --dry-run to put it back");
        return false;
    }
    // Outcomes other than the two below are passed over in silence and count as not set aside.
    const Recovery recovery = recover_interrupted_save(path);
    if (recovery.what == Recovery::played_back)
        say("The last save of this archive was interrupted; the archive is back as it was before it.");
    if (recovery.what == Recovery::set_aside)
        say("The last save of this archive was interrupted, but the archive has changed since (" + recovery.why +
            "): it is used as it is now, and the journal of that save is kept as " +
            shown_name(recovery.set_aside_as) + ".");
    return recovery.what == Recovery::set_aside;
}

}  // namespace

Pass begin_pass(const std::string& archive_path, bool dry_run, OtherTables other_tables, const Say& say) {
    // The lock comes first: without it the journal looked at next could belong to a save that
    // another run is still making. What became of the journal is known only after it is settled,
    // so journal_set_aside is filled in afterwards.
    Pass pass{lock_archive(archive_path), {other_tables, false}};
    if (!dry_run) prepare_to_write(pass.lock, archive_path);
    pass.tables.journal_set_aside = settle_interrupted_save(archive_path, dry_run, say);
    // The repair stands last in the condition because it changes the record: it is tried only in a
    // pass that may write, with the lock's file open and no journal left.
    if (!dry_run && pass.lock.file.is_open() && !save_journal_exists(archive_path) &&
        repair_table_record(archive_path))
        say(shown_name(table_record_path(archive_path)) +
            " was damaged in one of its two copies; it is repaired from the other.");
    return pass;
}

void back_up(const std::string& path, bool dry_run, const Pass& pass, const Say& say) {
    if (dry_run) {
        say("Dry run: no backup was made.");
        return;
    }
    say("Making backup, this might take a while...");
    const std::string backup = shown_name(backup_path(path)), archive = shown_name(path);
    // A kept backup is no error: the player is told why, and the pass goes on with the earlier
    // backup in place.
    switch (make_backup(path, pass.tables)) {
        case BackupResult::made: say("Done."); return;
        case BackupResult::kept_without_record:
            say(backup + " was kept: " + archive +
                " has no record of its original tables, so its tables may be randomized. Move " + backup +
                " away to back up the archive as it is now.");
            return;
        case BackupResult::kept_tables_replaced:
            say(backup + " was kept: " + archive + "'s tables are taken as they are with --adopt-tables. Move " +
                backup + " away to back up the archive as it is now.");
            return;
    }
}

Run start_run(const std::string& archive_path, const Pass& pass, const Say& say) {
    Run run{load_game_image(archive_path), {}, {}, {}, {}, {}, {}};
    // Without this step a second run would randomize values that the first had already changed.
    say_table_history(start_from_original_tables(run.image, pass.tables), say);
    // The run keeps the callback for later steps, so whatever it captures by reference must live
    // as long as the run.
    run.progress = say;
    return run;
}

void write_archive(const GameImage& image, const std::string& archive_path, const Say& say) {
    say("Writing to GAME.PAC...");
    const std::string kept = save_game_image(image, archive_path);
    say("Done.");
    // An empty name means that no earlier record had to give way.
    if (!kept.empty()) say("The earlier record of the original tables is kept as " + shown_name(kept) + ".");
}

// Callers should keep the result and use it throughout, since asking again with an empty seed may
// give another one.
std::string seed_or_time_seed(std::string seed) { return seed.empty() ? time_seed_text() : seed; }

void refuse_a_run_that_changes_nothing(const std::string& archive_path, const RunOptions& options) {
    const auto areas = setting_areas();
    if (std::none_of(areas.begin(), areas.end(),
                     [&](const SettingArea& area) { return area_enabled(options, area.key); }))
        fatal("nothing to randomize: every area is off; choose a preset or turn an area on");
    std::int64_t tables_end = 0;
    // The directory is not in offset order, so the furthest end has to be searched for: its last
    // entry, the gifts, ends at 186465048, but the monster drops end at 186518744 + 1644 =
    // 186520388. A file of exactly that size passes; one byte less is refused.
    for (const TableWindow& table : TABLE_DIRECTORY) tables_end = std::max(tables_end, table.offset + table.length);
    std::error_code error;
    const platform::FileInfo info = platform::info_at(archive_path, true, error);
    // When the file's information cannot be read its size is unknown, and this check lets the path
    // through.
    if (!error && info.size < tables_end)
        fatal(shown_name(archive_path) + " is " + with_thousands(info.size) +
              " bytes, too short to be the game's archive (its tables end at byte " + with_thousands(tables_end) +
              "); nothing was changed");
}

// Room for a log with every area on, some 110 KB, and below the 128 KiB from
// which the C library maps memory of its own: a mapping of its own costs two
// system calls and pages that nothing before has touched.
constexpr std::size_t LOG_ROOM = 120 << 10;

void randomize(Run& run, NotTheGame not_the_game, const Say& warn) {
    // Seeded here and not in start_run, because the options are filled in after the load. It has
    // to come before randomize_run, which draws on the generator.
    run.generator = seeded_generator(run.options.seed);
    if (run.options.save_log) {
        // Room for it at once, rather than a dozen moves of all logged so far.
        run.log.clear();
        run.log.reserve(LOG_ROOM);
        run.log += log_header(run.options);
    }
    randomize_run(run);
    // Whether any table was found shows only in the changes, so the test follows the run. Up to
    // here only the image in memory was altered, which is why the refusal can say that nothing was
    // written.
    if (!found_no_record(run.changes)) return;
    const std::string name = shown_name(platform::file_name_of(run.image.path));
    if (not_the_game == NotTheGame::warn) {
        warn("none of the game's tables were found in " + name + "; is it the game's archive?");
        return;
    }
    // Looks at the bytes as loaded, not as randomized. A single non-zero byte in any window
    // selects the other wording.
    const bool only_zeros = std::all_of(run.image.windows.begin(), run.image.windows.end(), [](const HeldWindow& w) {
        return std::all_of(w.loaded.begin(), w.loaded.end(), [](std::uint8_t byte) { return byte == 0; });
    });
    fatal(name + " is not the game's archive: none of the game's tables were found in it (" +
          (only_zeros ? "where they belong it holds only zero bytes" : "it holds other bytes where they belong") +
          "); nothing was written to it");
}

void save_run(const GameImage& image, const std::string& archive_path, bool dry_run,
              const std::function<void()>& write_patch, const Say& say) {
    // The dry run is tested first, so a patch function given along with it is not called. An empty
    // function counts as false and leads to the archive being written.
    if (dry_run) say("Dry run: the archive was not written.");
    else if (write_patch) write_patch();
    else write_archive(image, archive_path, say);
}

RunSummary run_summary(const Run& run) {
    // Hashes the bytes a save would write, while archive_check_code hashes those loaded from a
    // file. That is what lets a player compare a run's code with the one read back from a saved
    // archive.
    return {encode_settings(run.options), run.options.seed, check_code(run.image, &HeldWindow::as_written)};
}

void say_summary(const RunSummary& summary, const Say& say) {
    say("Settings: " + summary.settings);
    say("Seed: " + summary.seed);
    say("Check: " + summary.check_code);
}

void restore_original_tables(const std::string& archive_path, const Say& say) {
    // Not a dry run, so an interrupted save is settled before the image is loaded from the file.
    const Pass pass = begin_pass(archive_path, false, OtherTables::restore, say);
    GameImage image = load_game_image(archive_path);
    const std::string name = shown_name(archive_path);
    const TableHistory history = start_from_original_tables(image, pass.tables);
    // Has to stop here: with no record there is nothing to put back, and going on would save the
    // tables just as they were found.
    if (history == TableHistory::no_record)
        fatal(name + " has no record of its original tables (" + shown_name(table_record_path(archive_path)) +
              "): this tool has not saved it, or the record was moved away; nothing was restored");
    if (history == TableHistory::original) {
        say(name + " holds its original tables already.");
        return;
    }
    // Held only now, as the ways out above have no tables to save. The hold lasts past the final
    // line, so that an interruption does not cost the player the name of the kept record.
    platform::HeldInterruptions held;
    if (history == TableHistory::restored_over)
        say(name + "'s tables differ from the ones this tool recorded; they are kept in a record of their own "
                   "before the recorded original tables are put back.");
    say("Restoring the original tables of " + name + "...");
    const std::string kept = save_game_image(image, archive_path);
    say("Done.");
    if (!kept.empty()) say("The tables it held are kept as " + shown_name(kept) + ".");
    platform::release_interruptions();
}

std::string archive_check_code(const std::string& archive_path) {
    // Read while no run writes it: the code of a save half done would match nothing.
    const ArchiveLock lock = lock_archive(archive_path);
    // Asked under the lock, since the journal of a save still under way would otherwise pass for
    // that of an interrupted one. The journal is only reported, not played back, because reading a
    // code should leave the archive alone.
    if (save_journal_exists(archive_path))
        fatal("the last save of " + shown_name(archive_path) +
              " was interrupted; start the tool once without --check to put it back");
    return check_code(load_game_image(archive_path), &HeldWindow::loaded);
}

ReportHeader report_header(const Run& run, const RunSummary& summary) {
    // The values are matched to the header's fields by position, and several are plain strings, so
    // a swapped pair would still compile. The digest covers the original tables and tells what the
    // run started from; the check code tells what came out.
    return ReportHeader{run.options.seed,
                        summary.settings,
                        std::string(TOOL_VERSION),
                        std::string(platform::file_name_of(run.image.path)),
                        short_digest(tables_digest(run.image, &HeldWindow::original)),
                        summary.check_code,
                        readable_settings(run.options)};
}
