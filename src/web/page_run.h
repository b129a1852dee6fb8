// The web page's runs, as the console's command line makes them: one run
// from a settings string and a seed, --restore and --check, on an archive of
// the folder the page handed to the platform layer. Each gathers the lines
// the console would print and, instead of files beside the archive, the
// change log, the report and the spoiler file as text for the page to offer.
// And what a chosen archive holds, said as soon as the player chooses it, and
// the form's settings as the run will take them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pass/one_pass.h"
#include "settings/setting_controls.h"

struct PageRequest {
    std::string archive{DEFAULT_ARCHIVE_NAME};
    std::string settings;  // the settings string
    std::string seed;      // empty: the time seed, as on the command line
    bool backup = false;
    bool dry_run = false;
    // A race: no change log, report or spoiler file, as --no-log leaves none.
    bool race = false;
    // A Riivolution patch instead of a save, as --riivolution makes it.
    bool patch = false;
    std::string game_id;
    std::string disc_path;  // empty: at the disc's top, as the archive is named
};

// A file a run made for the player, which the page offers as a download or
// packs into a patch's zip.
struct PageFile {
    enum class Kind { patch, log, report, spoiler };
    Kind kind;
    std::string name;
    std::string bytes;
};

struct PageResult {
    bool ok = false;
    std::string error;  // the console's one line, without "error: "
    std::vector<std::string> lines;
    // Before each line, how many steps on the folder the run had noted
    // (platform/browser.h): the page shows a line when the folder's work
    // reaches it, which is where the time goes.
    std::vector<std::size_t> line_steps;
    std::size_t summary_from = 0;  // where the Settings, Seed and Check lines start
    std::vector<std::string> warnings;  // without "warning: "
    std::string settings, seed, check_code;
    // The files the run made, in this order: a patch's files by their names
    // in the patch folder; then, but in a race, the change log (with "\n"
    // line ends, under the console's name for it), the report and the
    // spoiler file (named after the log). A patch run's one download is the
    // zip `zip_name` of them all; otherwise each is a download of its own.
    std::vector<PageFile> files;
    std::string zip_name;
};

PageResult run_in_page(const PageRequest& request);
PageResult restore_in_page(const std::string& archive);
PageResult check_in_page(const std::string& archive);

// What the archive holds, read only: "GAME.PAC, 187 MB: the game's original
// tables", "randomized before (check code ...)", or as `error` the problem a
// run would stop at, in the run's words (a trial run in memory with every
// area on, which writes nothing).
struct PageInspection {
    bool ok = false;
    std::string error;
    std::string holds;
    bool has_record = false;  // "<archive>.velmora" beside it
    bool has_backup = false;  // "<archive>.backup" beside it
};
PageInspection inspect_in_page(const std::string& archive);

// The settings of the page's form with every number brought into its range,
// as the run brings it, and the controls that changed, with the value now
// theirs: the page shows in a field the value the run takes.
struct FormSettings {
    RunOptions options;
    ControlValues clamped;
};
FormSettings settings_of_form(const ControlValues& values);
