// One run on an archive: load, questions, seeding, change log, randomizers,
// save, log file.
#pragma once

#include <string>

struct Console;

void run_once(Console& console, const std::string& archive_path);
