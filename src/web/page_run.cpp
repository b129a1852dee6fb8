#include "web/page_run.h"

#include <exception>
#include <functional>

#include "base/fatal.h"
#include "files/archive_save.h"
#include "files/save_journal.h"
#include "pass/log_name.h"
#include "pass/one_pass.h"
#include "platform/platform.h"
#include "report/report.h"
#include "report/riivolution.h"
#include "settings/settings_string.h"
#include "settings/usage_error.h"

namespace {

// Runs `body`, which fills the result; a failure of any kind becomes its error.
PageResult guarded(const std::function<void(PageResult&, const Say&)>& body) {
    PageResult result;
    const Say say = [&result](std::string_view line) { result.lines.emplace_back(line); };
    try {
        body(result, say);
        result.ok = true;
    } catch (const UsageError& error) {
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
    if (patch.disc_path.empty()) {
        patch.disc_path = disc_top_path(platform::file_name_of(path));
        say(disc_top_note(shown_name(path), patch.disc_path));
    }
    if (const std::string problem = disc_path_problem(patch.disc_path); !problem.empty())
        throw UsageError{"the disc path " + shown_name(patch.disc_path) + " " + problem};
    return patch;
}

}  // namespace

PageResult run_in_page(const PageRequest& request) {
    return guarded([&request](PageResult& result, const Say& say) {
        const RunOptions settings = decode_settings(request.settings);
        const std::string& path = request.archive;
        PatchRequest patch;
        if (request.patch) {
            patch = patch_request(request, path, say);
            if (save_journal_exists(path))
                fatal("the last save of " + shown_name(path) +
                      " was interrupted; run the tool once on it in place to put it back");
        }
        say("Archive: " + path);
        const Pass pass = begin_pass(path, request.dry_run || request.patch, OtherTables::refuse, say);
        refuse_a_run_that_changes_nothing(path, settings);
        if (request.backup) back_up(path, request.dry_run, pass, say);
        Run run = start_run(path, pass, say);
        run.options = settings;
        run.options.seed = seed_or_time_seed(request.seed);
        run.options.save_log = true;
        randomize(run, NotTheGame::refuse, [&result](std::string_view line) { result.warnings.emplace_back(line); });

        platform::HeldInterruptions held;
        const ReportHeader header = report_header(run);
        // The page's patch is a download, made below from the run's tables.
        const std::function<void()> patch_is_a_download = [] {};
        save_run(run.image, path, request.dry_run, request.patch ? patch_is_a_download : nullptr, say);
        const RunSummary summary = run_summary(run);
        say_summary(summary, say);
        result.settings = summary.settings;
        result.seed = summary.seed;
        result.check_code = summary.check_code;
        result.log = run.log;
        result.report_html = report_html(header, run.changes);
        result.spoiler_json = spoiler_json(header, run.changes);
        result.log_name = log_file_name(result.seed);
        const std::string stem = log_file_stem(result.seed);
        result.report_name = stem + "-report.html";
        result.spoiler_name = stem + "-spoiler.json";
        if (request.patch) {
            patch.settings_string = result.settings;
            patch.seed = result.seed;
            say("The patch changes " + patch.disc_path + " on the disc of game " + patch.game_id + ".");
            for (const PatchFile& file : riivolution_patch(run.image, patch))
                result.zip_files.push_back({file.name, std::string(file.bytes.begin(), file.bytes.end())});
            result.zip_files.push_back({result.log_name, result.log});
            result.zip_files.push_back({result.report_name, result.report_html});
            result.zip_files.push_back({result.spoiler_name, result.spoiler_json});
            result.zip_name = "velmora-" + result.check_code + ".zip";
        }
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
