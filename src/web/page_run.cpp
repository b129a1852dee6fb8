#include "web/page_run.h"

#include <exception>
#include <functional>

#include "data/archive_save.h"
#include "data/fatal.h"
#include "pass/one_pass.h"
#include "platform/platform.h"
#include "report/report.h"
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

}  // namespace

PageResult run_in_page(const PageRequest& request) {
    return guarded([&request](PageResult& result, const Say& say) {
        const RunOptions settings = decode_settings(request.settings);
        const std::string& path = request.archive;
        say("Archive: " + path);
        const Pass pass = begin_pass(path, request.dry_run, OtherTables::refuse, say);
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
        } else {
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
