#include "console/one_run.h"

#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "console/console.h"
#include "console/log_file.h"
#include "console/questions.h"
#include "console/riivolution_patch.h"
#include "files/archive_save.h"
#include "files/backup.h"
#include "files/file_format.h"
#include "files/output_names.h"
#include "files/save_journal.h"
#include "pass/log_name.h"
#include "pass/one_pass.h"
#include "platform/platform.h"
#include "report/report.h"
#include "report/riivolution.h"
#include "run/change_log.h"
#include "run/readable_settings.h"
#include "run/run.h"
#include "run/version.h"
#include "settings/settings_file.h"
#include "settings/settings_string.h"

namespace {

// A file the command line asked for, written beside the run's other output
// once the archive is saved.
struct ExtraFile {
    std::string name;
    NewFile file;
};

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

RunOptions settings_for_run(Console& console, const CommandLine& line,
                            const std::optional<RunOptions>& settings) {
    if (!settings) return ask_run_options(console);
    RunOptions options = *settings;
    options.seed = seed_or_time_seed(line.seed.value_or(""));
    options.save_log = !line.no_log;
    return options;
}

// The report, the spoiler file and the settings file, made before the save
// so that a folder that cannot take them stops the run with the archive
// untouched.
std::vector<ExtraFile> prepare_extra_files(const Run& run, const std::optional<RunSummary>& summary,
                                           const CommandLine& line) {
    std::vector<ExtraFile> files;
    if (line.report || line.spoiler_json) {
        const ReportHeader header = report_header(run, *summary);
        if (line.report)
            files.push_back({*line.report, prepare_new_file(*line.report, bytes_of(report_html(header, run.changes)))});
        if (line.spoiler_json)
            files.push_back({*line.spoiler_json,
                             prepare_new_file(*line.spoiler_json, bytes_of(spoiler_json(header, run.changes)))});
    }
    if (line.write_settings)
        files.push_back({*line.write_settings,
                         prepare_new_file(*line.write_settings, bytes_of(settings_file_text(run.options)))});
    return files;
}

// GAME.PAC's path on the disc: as --disc-path gives it, or after the folder
// named "files" that an extracted disc has above it, or at the disc's top.
std::string disc_path_of(Console& console, const std::string& archive_path, const CommandLine& line) {
    if (line.disc_path) return *line.disc_path;
    std::error_code error;
    const std::string real_path = platform::resolved_path(archive_path, error);
    if (error) fatal("cannot find where " + shown_name(archive_path) + " lies: " + error.message());
    std::optional<std::string> disc_path = disc_path_under_files(real_path);
    if (!disc_path) {
        disc_path = disc_top_path(platform::file_name_of(archive_path));
        say(console, disc_top_note(shown_name(archive_path), *disc_path));
    }
    if (const std::string problem = disc_path_problem(*disc_path); !problem.empty())
        fatal("cannot name " + shown_name(archive_path) + " on the disc as " + shown_name(*disc_path) + ": it " +
              problem + "; give its path on the disc with --disc-path");
    return *disc_path;
}

// Dolphin takes the descriptor's paths from the descriptor's folder: the
// image is named by its full path, which holds wherever the patch folder is.
std::string disc_image_of(const CommandLine& line) {
    if (!line.disc_image) return "";
    std::error_code error;
    const platform::FileInfo info = platform::info_at(*line.disc_image, true, error);
    if (!error && info.kind != platform::Kind::regular) error = std::make_error_code(std::errc::no_such_file_or_directory);
    std::string full = error ? "" : platform::full_path(*line.disc_image, error);
    if (error)
        fatal("cannot find the disc image " + shown_name(*line.disc_image) + ": " + error.message() +
              "; give --disc-image the path of the untouched disc image");
    return full;
}

PreparedPatch prepare_riivolution_patch(Console& console, const std::string& archive_path, const CommandLine& line,
                                        const Run& run, const RunSummary& summary) {
    PatchRequest request;
    request.game_id = *line.game_id;
    request.disc_path = disc_path_of(console, archive_path, line);
    request.disc_image = disc_image_of(line);
    request.settings_string = summary.settings;
    request.seed = summary.seed;
    request.check_code = summary.check_code;
    say(console, "The patch changes " + request.disc_path + " on the disc of game " + request.game_id + ".");
    return prepare_patch(*line.riivolution, riivolution_patch(run.image, request));
}

}  // namespace

void check_output_names(const std::string& archive_path, const CommandLine& line,
                        const std::optional<std::string>& log_name) {
    std::vector<OutputName> outputs;
    if (log_name) outputs.push_back({*log_name, "the change log"});
    if (line.report) outputs.push_back({*line.report, "--report"});
    if (line.spoiler_json) outputs.push_back({*line.spoiler_json, "--spoiler-json"});
    if (line.write_settings) outputs.push_back({*line.write_settings, "--write-settings"});
    check_output_names(archive_path, outputs);
}

void run_once(Console& console, const std::string& archive_path, const Pass& pass, const CommandLine& line,
              const std::optional<RunOptions>& settings) {
    const Say console_say = [&console](std::string_view text) { say(console, text); };
    Run run = start_run(archive_path, pass, console_say);
    run.wants_report = line.report || line.spoiler_json;  // what prepare_extra_files reads of the run
    run.options = settings_for_run(console, line, settings);
    // Only the dialogue takes a file that does not look like the game's as it always has.
    randomize(run, settings ? NotTheGame::refuse : NotTheGame::warn,
              [&console](std::string_view text) { warn(console, text); });

    // Nothing of the run reaches the disk before this point, and an
    // interruption from here on waits until every file is complete.
    platform::HeldInterruptions held;
    std::optional<NewFile> log;
    check_output_names(archive_path, line,
                       run.options.save_log ? std::optional(log_file_name(run.options.seed)) : std::nullopt);
    if (run.options.save_log) log.emplace(prepare_output_log(run.log, run.options.seed));
    // Its check code hashes the tables: made only for what shows it.
    const bool shows_summary = settings || line.print_settings;
    const std::optional<RunSummary> summary =
        shows_summary || line.report || line.spoiler_json || line.riivolution ? std::optional(run_summary(run))
                                                                              : std::nullopt;
    std::vector<ExtraFile> extra_files = prepare_extra_files(run, summary, line);
    std::optional<PreparedPatch> patch;
    if (line.riivolution) patch.emplace(prepare_riivolution_patch(console, archive_path, line, run, *summary));

    std::function<void()> write_patch;
    if (patch)
        write_patch = [&console, &line, &patch] {
            say(console, "Writing the patch to " + shown_name(*line.riivolution) + "...");
            commit_patch(*patch);
            say(console, "Done. The archive was not written.");
        };
    save_run(run.image, archive_path, line.dry_run, write_patch, console_say);
    if (log) {
        say(console, "Writing to output log...");
        write_output_log(*log);
        say(console, "Done.");
    }
    for (ExtraFile& extra : extra_files) {
        say(console, "Writing to " + extra.name + "...");
        commit_new_file(extra.file);
        say(console, "Done.");
    }
    if (shows_summary) say_summary(*summary, console_say);
    platform::release_interruptions();
}
