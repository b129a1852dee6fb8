// The state of one run, created afresh by every run and handed to the
// randomizers: the game image, the answers, the generator and the change log.
#pragma once

#include <string>

#include "data/game_image.h"
#include "data/generator.h"
#include "frontend/console.h"
#include "frontend/run_options.h"

struct Run {
    Console& console;
    GameImage DATA_BASE;
    RunOptions options;
    Generator generator;
    std::string sOutputLog;
};

// The settings step and the randomizers of every enabled area, in their fixed
// order, on a run whose options are answered and whose generator is seeded:
// everything of a run between the questions and the save, all in memory.
void randomize_run(Run& run);

// One run on the archive at `pacfile_path`: load, questions, seeding, change
// log, randomizers, save, log file.
void run_main(Console& console, const std::string& pacfile_path);

// The banner, then passes without end: path, backup, run. Returns only by a
// fatal error (end of input included).
[[noreturn]] void run_passes(Console& console);
