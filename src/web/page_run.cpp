/*
 * Carries out the page's requests on an archive: a run in place or as a patch, a restore, a check
 * and an inspection. These four do their work inside `guarded`, which gathers the lines said and
 * turns a thrown error into text, so a caller reads `ok` and `error` instead of catching. The
 * inspection makes a trial run in memory and saves nothing, to learn whether a real one would
 * fail. `settings_of_form` stands outside that: it clamps the form's numbers and lets UsageError
 * through to its caller.
 */
#include "web/page_run.h"

#include <cmath>
#include <exception>
#include <functional>
#include <system_error>

#include "base/fatal.h"
#include "files/archive_save.h"
#include "files/backup.h"
#include "files/save_journal.h"
#include "pass/log_name.h"
#include "pass/one_pass.h"
#include "platform/browser.h"
#include "platform/platform.h"
#include "report/report.h"
#include "report/riivolution.h"
#include "run/check_code.h"
#include "run/options.h"
#include "run/setting_list.h"
#include "settings/settings_string.h"
#include "settings/usage_error.h"

namespace {

// Runs `body`, which fills the result; a failure of any kind becomes its error.
PageResult guarded(const std::function<void(PageResult&, const Say&)>& body) {
    PageResult result;
    // Both lists grow together: `line_steps[i]` is the browser's step count at the moment
    // `lines[i]` was said.
    const Say say = [&result](std::string_view line) {
        result.lines.emplace_back(line);
        result.line_steps.push_back(platform::browser::step_count());
    };
    try {
        body(result, say);
        // Reached only when `body` returns, an early return included. After a throw `ok` stays
        // unset, while lines, warnings and files gathered so far remain in the result.
        result.ok = true;
    } catch (const UsageError& error) {
        // UsageError has no base class, so the std::exception handler below would not catch it.
        result.error = error.message;
    } catch (const FatalError& error) {
        result.error = error.message;
    } catch (const std::exception& error) {
        result.error = error.what();
    }
    return result;
}

// The patch's request as the command line checks it, in the page's words.
PatchRequest patch_request(const PageRequest& request, const std::string& path, const Say& say) {
    if (const std::string problem = game_id_problem(request.game_id); !problem.empty())
        throw UsageError{"the game id " + shown_name(request.game_id) + " " + problem};
    PatchRequest patch;
    patch.game_id = request.game_id;
    patch.disc_path = request.disc_path;
    // The path is filled in before the check below, so one derived from the archive's name is held
    // to the same rules as a typed one.
    if (patch.disc_path.empty()) {
        patch.disc_path = disc_top_path(platform::file_name_of(path));
        say(disc_top_note(shown_name(path), patch.disc_path));
    }
    if (const std::string problem = disc_path_problem(patch.disc_path); !problem.empty())
        throw UsageError{"the disc path " + shown_name(patch.disc_path) + " " + problem};
    return patch;
}

// "187 MB", "12 KB", "900 bytes": the size a player recognizes.
std::string size_text(std::int64_t bytes) {
    // Decimal units, rounded to the nearest whole: 1'499'999 bytes give "1 MB", 1'500'000 give "2
    // MB".
    if (bytes >= 1'000'000) return std::to_string(std::llround(static_cast<double>(bytes) / 1e6)) + " MB";
    if (bytes >= 1'000) return std::to_string(std::llround(static_cast<double>(bytes) / 1e3)) + " KB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// Anything but `missing` counts, a folder too; the error code itself is not looked at.
bool file_exists(const std::string& path) {
    std::error_code error;
    return platform::info_at(path, false, error).kind != platform::Kind::missing;
}

// Turns on the area switches alone; every other setting keeps the default of a fresh RunOptions.
RunOptions every_area_on() {
    RunOptions options;
    for (const Setting& setting : setting_list())
        if (is_area_switch(setting)) setting.member.set(options, SettingValue{true});
    return options;
}

}  // namespace

PageResult run_in_page(const PageRequest& request) {
    return guarded([&request](PageResult& result, const Say& say) {
        const RunOptions settings = decode_settings(request.settings);
        const std::string& path = request.archive;
        PatchRequest patch;
        if (request.patch) {
            // Checked before the archive is opened, so a bad game id or disc path ends the request
            // early.
            patch = patch_request(request, path, say);
            if (save_journal_exists(path))
                fatal("the last save of " + shown_name(path) +
                      " was interrupted; run the tool once on it in place to put it back");
        }
        say("Archive: " + path);
        // A patch begins its pass as a dry run does, with the same flag set.
        const Pass pass = begin_pass(path, request.dry_run || request.patch, OtherTables::refuse, say);
        refuse_a_run_that_changes_nothing(path, settings);
        // Must come before save_run, which writes the new tables.
        if (request.backup) back_up(path, request.dry_run, pass, say);
        Run run = start_run(path, pass, say);
        // Replaces the options whole, so the seed and the log switch have to be set after it;
        // `settings` holds only their defaults.
        run.options = settings;
        run.options.seed = seed_or_time_seed(request.seed);
        run.options.save_log = !request.race;
        run.wants_report = !request.race;
        randomize(run, NotTheGame::refuse, [&result](std::string_view line) { result.warnings.emplace_back(line); });

        // Lives to the end of this lambda and so spans the save and the making of the files.
        platform::HeldInterruptions held;
        const RunSummary summary = run_summary(run);
        const ReportHeader header = request.race ? ReportHeader{} : report_header(run, summary);
        // The page's patch is a download, made below from the run's tables.
        const std::function<void()> patch_is_a_download = [] {};
        save_run(run.image, path, request.dry_run, request.patch ? patch_is_a_download : nullptr, say);
        // Taken before the summary is said: with 7 lines so far it is 7, and `lines[7]` is the
        // summary's first.
        result.summary_from = result.lines.size();
        say_summary(summary, say);
        result.settings = summary.settings;
        result.seed = summary.seed;
        result.check_code = summary.check_code;
        if (request.patch) {
            // Filled from the summary, not the request, so the patch names the same settings and
            // seed as the answer, even when the request left the seed empty.
            patch.settings_string = result.settings;
            patch.seed = result.seed;
            patch.check_code = result.check_code;
            say("The patch changes " + patch.disc_path + " on the disc of game " + patch.game_id + ".");
            for (const PatchFile& file : riivolution_patch(run.image, patch))
                result.files.push_back(
                    {PageFile::Kind::patch, file.name, std::string(file.bytes.begin(), file.bytes.end())});
            result.zip_name = "velmora-" + result.check_code + ".zip";
        }
        // Each made once and moved, never copied: the report and the spoiler
        // file are the largest things a run holds.
        if (!request.race) {
            // These follow any patch files. The order matters: velmora_file_data finds a file by
            // its index in this list.
            const std::string stem = log_file_stem(result.seed);
            // The log is given away here, so nothing below may read `run.log`; `run.changes` stays
            // whole for both files that follow.
            result.files.push_back({PageFile::Kind::log, log_file_name(result.seed), std::move(run.log)});
            result.files.push_back({PageFile::Kind::report, stem + "-report.html", report_html(header, run.changes)});
            result.files.push_back(
                {PageFile::Kind::spoiler, stem + "-spoiler.json", spoiler_json(header, run.changes)});
        }
        // Skipped when anything above throws.
        platform::release_interruptions();
    });
}

PageResult restore_in_page(const std::string& archive) {
    return guarded([&archive](PageResult&, const Say& say) { restore_original_tables(archive, say); });
}

PageResult check_in_page(const std::string& archive) {
    return guarded([&archive](PageResult& result, const Say& say) {
        result.check_code = archive_check_code(archive);
        say("Check: " + result.check_code);
    });
}

PageInspection inspect_in_page(const std::string& archive) {
    PageInspection inspection;
    const PageResult tried = guarded([&archive, &inspection](PageResult&, const Say&) {
        const std::string name = shown_name(platform::file_name_of(archive));
        // Both flags are set before the steps that load and shuffle, so they hold even when the
        // inspection ends in an error.
        inspection.has_record = file_exists(table_record_path(archive));
        inspection.has_backup = file_exists(backup_path(archive));
        if (save_journal_exists(archive)) {
            inspection.holds = name + ": its last save was interrupted; the next run puts that right first.";
            return;
        }
        // A run that saves nothing finds the problems a run would, in its words.
        const RunOptions options = every_area_on();
        refuse_a_run_that_changes_nothing(archive, options);
        Run run{load_game_image(archive), options, {}, {}, {}, {}, {}};
        const std::string held = name + ", " + size_text(run.image.file_size) + ": ";
        // Has to precede the shuffle, which should start from the original tables; what it returns
        // tells which sentence to answer with.
        const TableHistory history = start_from_original_tables(run.image, TableChoice{});
        // Any fixed text serves, since the shuffled tables are dropped; a constant makes each
        // inspection of the same archive try the same shuffle.
        run.options.seed = "what it holds";
        run.wants_report = false;
        // Run for the errors it may throw; its warnings are discarded.
        randomize(run, NotTheGame::refuse, [](std::string_view) {});
        if (history == TableHistory::randomized_before)
            inspection.holds = held + "randomized before (check code " + check_code(run.image, &HeldWindow::loaded) +
                               "); a new run starts again from the original tables.";
        else
            inspection.holds = held + "the game's original tables.";
    });
    inspection.ok = tried.ok;
    inspection.error = tried.error;
    return inspection;
}

FormSettings settings_of_form(const ControlValues& values) {
    FormSettings form{settings_from_control_values(values), {}};
    // Read back from the parsed options, not taken from `values`, so a number merely written
    // another way does not count as clamped.
    const ControlValues given = control_values(form.options);
    clamp_equipment_settings(form.options.equipment);
    clamp_magic_settings(form.options.magic);
    clamp_class_settings(form.options.classes);
    clamp_monster_settings(form.options.monsters);
    clamp_price_settings(form.options.prices);
    const ControlValues kept = control_values(form.options);
    // Both lists come from control_values, so an index means the same control in each. If a range
    // ends at 1000 and 5000 was typed, the pair kept is the key with 1000.
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i].second != given[i].second) form.clamped.push_back(kept[i]);
    return form;
}
