// The web page's runs, as the console's command line makes them: one run
// from a settings string and a seed, --restore and --check, on an archive of
// the folder the page handed to the platform layer. Each gathers the lines
// the console would print and, instead of files beside the archive, the
// change log, the report and the spoiler file as text for the page to offer.
#pragma once

#include <string>
#include <vector>

#include "pass/one_pass.h"

struct PageRequest {
    std::string archive{DEFAULT_ARCHIVE_NAME};
    std::string settings;  // the settings string
    std::string seed;      // empty: the time seed, as on the command line
    bool backup = false;
    bool dry_run = false;
    // A Riivolution patch instead of a save, as --riivolution makes it.
    bool patch = false;
    std::string game_id;
    std::string disc_path;  // empty: at the disc's top, as the archive is named
};

struct PageFile {
    std::string name;
    std::string bytes;
};

struct PageResult {
    bool ok = false;
    std::string error;  // the console's one line, without "error: "
    std::vector<std::string> lines;
    std::vector<std::string> warnings;  // without "warning: "
    std::string settings, seed, check_code;
    std::string log;  // with "\n" line ends
    std::string report_html;
    std::string spoiler_json;
    // The names the page offers them by: the console's name of the change
    // log, and the report and the spoiler file named after it.
    std::string log_name, report_name, spoiler_name;
    // A patch run's one download, and what it holds: the patch's files by
    // their names in the patch folder, then the change log, the report and
    // the spoiler file.
    std::string zip_name;
    std::vector<PageFile> zip_files;
};

PageResult run_in_page(const PageRequest& request);
PageResult restore_in_page(const std::string& archive);
PageResult check_in_page(const std::string& archive);
