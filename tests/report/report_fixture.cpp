// Writes what the report's checks read, for one full run over a synthetic
// archive: report.html, spoiler.json, the change log as change_log.txt, and
// expected_svg_count, the number of charts the page must show.
//
//   velmora-report-fixture FOLDER
//
// Every area is on, with exploits and prices; equipment, classes and
// consumable prices are seriously randomized, magic and monsters varied. The
// seed holds markup, quotes and a byte that is not UTF-8, so the files also
// show how such text comes out.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "archive_maker.h"
#include "settings/settings_string.h"
#include "files/table_record.h"
#include "draw_replay.h"
#include "randomizers/run_order.h"
#include "report/report.h"
#include "run/change_log.h"
#include "run/check_code.h"
#include "run/readable_settings.h"

namespace {

const std::string SEED = "report <b>&\"'\x80";

RunOptions full_run_options() {
    RunOptions o;
    o.equipment = {true, true, 1.5, 0.25, 0.25, 0.25};
    o.magic = {true, false, 1.2, 0.3, 0.3, 0.3};
    o.classes = {true, true, 1.1, 0.2, 0.2, 0.2, 0.2};
    o.monsters = {true, false, 2.0, 0.3};
    o.consumables = {true, true};
    o.shops.enabled = true;
    o.drops.enabled = true;
    o.prices.enabled = true;
    o.prices.minimum = 2;
    o.prices.variance = 0.5;
    o.exploits = true;
    o.seed = SEED;
    o.save_log = true;
    return o;
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The charts the page must show, by what a table holds: one for its prices
// and stats, one for shop stock, one where an item's table changed, one
// where drop chances were written.
int expected_charts(const RunChanges& changes) {
    int charts = 0;
    for (const TableChanges& table : changes) {
        bool amounts = false, slots = false, tables_changed = false, chances = false;
        for (const RecordChange& record : table.records)
            for (const ValueChange& value : record.values) {
                const std::string& label = value.label;
                if (starts_with(label, "Slot ")) {
                    slots = true;
                } else if (starts_with(label, "Chance ")) {
                    chances = true;
                } else if (starts_with(label, "Item ")) {
                    if (label.size() > 6 && label.substr(label.size() - 6) == " Table")
                        tables_changed = tables_changed || value.before != value.after;
                } else if (label != "Type") {
                    amounts = true;
                }
            }
        charts += amounts + slots + tables_changed + chances;
    }
    return charts;
}

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-report-fixture FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::filesystem::path archive = folder / "GAME.PAC";
    archive_maker::make_archive(archive.string(), 12);

    test::InProcessRun in(archive, SEED);
    std::filesystem::remove(archive);  // 186 MB, even if sparse; the run holds its tables
    Run& run = in.run;
    run.options = full_run_options();
    run.log = log_header(run.options);
    randomize_run(run);

    const ReportHeader header{SEED,
                              encode_settings(run.options),
                              "1.6",
                              "GAME.PAC",
                              short_digest(tables_digest(run.image, &HeldWindow::original)),
                              check_code(run.image, &HeldWindow::as_written),
                              readable_settings(run.options)};
    const auto start = std::chrono::steady_clock::now();
    const std::string html = report_html(header, run.changes);
    const double html_time = milliseconds_since(start);
    const auto json_start = std::chrono::steady_clock::now();
    const std::string json = spoiler_json(header, run.changes);
    const double json_time = milliseconds_since(json_start);

    write(folder / "report.html", html);
    write(folder / "spoiler.json", json);
    write(folder / "change_log.txt", run.log);
    write(folder / "expected_svg_count", std::to_string(expected_charts(run.changes)) + "\n");

    std::size_t records = 0;
    for (const TableChanges& table : run.changes) records += table.records.size();
    std::printf("%zu records: report.html %zu bytes in %.1f ms, spoiler.json %zu bytes in %.1f ms\n", records,
                html.size(), html_time, json.size(), json_time);
    return 0;
}
