// The command line: without arguments the tool asks its questions as always;
// with a settings file or a settings string it runs once without asking; with
// --restore it puts the archive's original tables back. Parsed with CLI11.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/usage_error.h"


enum class RunMode {
    Dialogue,  // the questions, pass after pass
    Settings,  // one run from --settings, --settings-string or --preset
    Restore,   // the original tables back from the archive's record
    Check,     // the check code of the archive's tables, nothing written
};

struct CommandLine {
    std::optional<std::string> archive;          // the one positional argument
    std::optional<std::string> settings_file;    // --settings FILE
    std::optional<std::string> settings_string;  // --settings-string TEXT
    std::optional<std::string> preset;           // --preset NAME
    std::optional<std::string> seed;             // --seed TEXT; empty: the time seed
    bool backup = false;                         // --backup
    bool no_log = false;                         // --no-log
    std::optional<std::string> write_settings;   // --write-settings FILE
    bool print_settings = false;                 // --print-settings
    bool dry_run = false;                        // --dry-run
    bool restore = false;                        // --restore
    bool check = false;                          // --check
    bool adopt_tables = false;                   // --adopt-tables
    std::optional<std::string> report;           // --report FILE.html
    std::optional<std::string> spoiler_json;     // --spoiler-json FILE
    std::optional<std::string> riivolution;      // --riivolution DIR: a patch instead of a save
    std::optional<std::string> game_id;          // --game-id ID, for the patch
    std::optional<std::string> disc_path;        // --disc-path PATH, GAME.PAC's on the disc
    std::optional<std::string> disc_image;       // --disc-image PATH, for Dolphin's game entry
    bool help = false;                           // --help, -h
    bool version = false;                        // --version, -V

    RunMode mode() const;
};

// `args` are the arguments after the program's name. Throws UsageError. When
// --help or --version is given, the other options are not checked against
// each other: the entry prints the text and exits.
CommandLine parse_command_line(const std::vector<std::string>& args);
CommandLine parse_command_line(int argc, char** argv);

// What --help prints: every option, what it does, and examples.
std::string usage_text();
// What --version prints: "velmora-randomizer 1.6".
std::string version_text();
