// The run's questions, asked in their fixed order; the follow-ups of an area
// are asked only when the area is enabled, and a skipped shuffle stays off.
#pragma once

#include <string>

#include "run/options.h"

struct Console;

// Asks the run's questions; an empty seed becomes the time seed.
RunOptions ask_run_options(Console& console);
