// The state of one run, created afresh by every run and handed to the
// randomizers: the game image, the settings, the generator and the change
// log being built. A randomizer announces itself through `progress`, which
// the console prints; nothing else of a run talks to the outside.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "game/game_image.h"
#include "game/generator.h"
#include "run/changes.h"
#include "run/game_names.h"
#include "run/options.h"

struct Run {
    GameImage image;
    RunOptions options;
    Generator generator;
    std::string log;
    std::function<void(std::string_view line)> progress;
    RunChanges changes;  // what the log shows, as data
    GameNames names;     // from the original tables, for the report
    bool wants_report = true;  // false: changes keep only what found_no_record needs, and no names are read
};

// Hands one progress line ("Randomizing Equipment...", "Done.") to whoever
// watches the run.
inline void announce(const Run& run, std::string_view line) {
    if (run.progress) run.progress(line);
}
