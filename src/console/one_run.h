// One run on an archive: load, questions, seeding, change log, randomizers,
// save, log file.
#pragma once

#include <string>

#include "data/table_record.h"

struct Console;

void run_once(Console& console, const std::string& archive_path);

// Tells the player when the run does not start from the tables in the file.
void say_table_history(Console& console, TableHistory history);
