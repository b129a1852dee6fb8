// The steps of one pass over an archive that every front end takes in the
// same order and words the same way: the archive locked and an interrupted
// save settled, the backup, the run from load to randomized tables, the
// original tables put back, the check code read. The console prints what
// they say; the web page shows it. Each step ends the program with a
// FatalError as the layers below do.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "files/archive_lock.h"
#include "files/table_record.h"
#include "report/report.h"
#include "run/options.h"
#include "run/run.h"

// The archive a front end opens when none is named.
constexpr std::string_view DEFAULT_ARCHIVE_NAME = "GAME.PAC";

// Hands on one line for the player: progress, or what a step found.
using Say = std::function<void(std::string_view line)>;

// A pass holds the archive's lock throughout, and knows what it may do with
// tables its record does not know.
struct Pass {
    ArchiveLock lock;
    TableChoice tables;
};

// Locks the archive, readies it for writing (unless `dry_run`), plays back
// or sets aside the journal of an interrupted save, saying which, and repairs
// a record of which one copy is damaged. A dry run writes nothing, so a
// journal stops it instead. `other_tables` is what the pass does with tables
// that match neither state the record knows.
Pass begin_pass(const std::string& archive_path, bool dry_run, OtherTables other_tables, const Say& say);

// "Making backup, this might take a while..." and the backup, or why an
// earlier one was kept.
void back_up(const std::string& archive_path, bool dry_run, const Pass& pass, const Say& say);

// Loads the archive and starts from its original tables, saying when they are
// not the ones in the file; progress lines go to `say` as the run goes.
Run start_run(const std::string& archive_path, const Pass& pass, const Say& say);

// "Writing to GAME.PAC...", the save, "Done.", and where a record that gave
// way was kept.
void write_archive(const GameImage& image, const std::string& archive_path, const Say& say);

// The seed a run takes: the one given, or for an empty one the time seed, as
// every front end's "leave blank" promises.
std::string seed_or_time_seed(std::string seed);

// What a front end does with an archive in which none of the game's tables
// were found: the dialogue warns and goes on, as it always has; the command
// line and the page stop before anything is written to it.
enum class NotTheGame { warn, refuse };

// The command line's and the page's refusals before a run begins, so that
// nothing is written (a backup neither): every area off ("nothing to
// randomize: ..."), or a file shorter than the game's tables reach.
void refuse_a_run_that_changes_nothing(const std::string& archive_path, const RunOptions& options);

// Seeds the run from its options, which must be set, and randomizes every
// enabled area in memory. An archive in which none of the game's tables were
// found is warned of through `warn`, or refused, as `not_the_game` says.
void randomize(Run& run, NotTheGame not_the_game, const Say& warn);

// The randomized tables' way to the disk, or why there is none: a dry run
// writes nothing ("Dry run: the archive was not written."); a patch run
// calls `write_patch`, which writes the patch and says so, and leaves the
// archive as it is; otherwise the archive is written (write_archive).
void save_run(const GameImage& image, const std::string& archive_path, bool dry_run,
              const std::function<void()>& write_patch, const Say& say);

// What a player shares of a randomized run, and the lines that show it:
// "Settings: <settings string>", "Seed: <seed>", "Check: <check code>".
struct RunSummary {
    std::string settings;
    std::string seed;
    std::string check_code;
};
RunSummary run_summary(const Run& run);
void say_summary(const RunSummary& summary, const Say& say);

// The original tables back from the archive's record, as --restore does.
void restore_original_tables(const std::string& archive_path, const Say& say);

// The check code of the archive's tables as they are, read under its lock.
// An interrupted save that is not yet put back is an error: the code of a
// half-written archive would mislead.
std::string archive_check_code(const std::string& archive_path);

// What the report and the spoiler file say about a randomized run, with the
// run's summary (its check code is a hash of the tables: made once).
ReportHeader report_header(const Run& run, const RunSummary& summary);
