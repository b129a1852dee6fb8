// Everything of a run between the questions and the save, all in memory: the
// game's names when the run wants a report, the settings step, then the
// randomizer of every enabled area in its fixed order.
#pragma once

struct Run;

// Needs a run whose options are answered, whose generator is seeded and whose
// log holds its header.
void randomize_run(Run& run);
