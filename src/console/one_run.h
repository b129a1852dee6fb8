// One run on an archive: load, settings (asked, or given on the command
// line), seeding, change log, randomizers, save, then the log file and the
// other files the command line asked for.
#pragma once

#include <optional>
#include <string>

#include "console/command_line.h"
#include "pass/one_pass.h"
#include "run/options.h"

struct Console;

// With `settings` the run asks nothing: its seed comes from --seed (or the
// clock) and its log from --no-log. Without, it asks every question.
void run_once(Console& console, const std::string& archive_path, const Pass& pass, const CommandLine& line,
              const std::optional<RunOptions>& settings);

// The files the command line asks for, and the change log (`log_name`, if
// one is saved), checked as files/output_names.h says.
void check_output_names(const std::string& archive_path, const CommandLine& line,
                        const std::optional<std::string>& log_name);
