#include "web/page_run.h"

#include <exception>
#include <functional>

#include "data/archive_save.h"
#include "data/fatal.h"
#include "pass/one_pass.h"
#include "platform/platform.h"
#include "report/report.h"
#include "report/riivolution.h"
#include "data/save_journal.h"
#include "run/check_code.h"
#include "settings/readable_seed.h"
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
        if (request.backup) back_up(path, request.dry_run, pass, say);
        Run run = start_run(path, pass, say);
        run.options = settings;
        run.options.seed = request.seed.empty() ? time_seed_text() : request.seed;
        run.options.save_log = true;
        randomize(run, [&result](std::string_view line) { result.warnings.emplace_back(line); });

        platform::HeldInterruptions held;
        const ReportHeader header = report_header(run);
        if (request.dry_run) {
            say("Dry run: the archive was not written.");
        } else if (!request.patch) {
            write_archive(run.image, path, say);
        }
        result.settings = encode_settings(run.options);
        result.seed = run.options.seed;
        result.check_code = check_code(run.image, &HeldWindow::bytes);
        say("Settings: " + result.settings);
        say("Seed: " + result.seed);
        say("Check: " + result.check_code);
        result.log = run.log;
        result.report_html = report_html(header, run.changes);
        result.spoiler_json = spoiler_json(header, run.changes);
        if (request.patch) {
            patch.settings_string = result.settings;
            patch.seed = result.seed;
            say("The patch changes " + patch.disc_path + " on the disc of game " + patch.game_id + ".");
            for (const PatchFile& file : riivolution_patch(run.image, patch))
                result.zip_files.push_back({file.name, std::string(file.bytes.begin(), file.bytes.end())});
            // The names the console gives the change log; the report and
            // the spoiler file as the page offers them.
            const std::string name = "VelmoraWii_" + result.seed;
            result.zip_files.push_back({name + ".txt", result.log});
            result.zip_files.push_back({name + "-report.html", result.report_html});
            result.zip_files.push_back({name + "-spoiler.json", result.spoiler_json});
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
