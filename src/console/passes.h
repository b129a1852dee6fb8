// The dialogue: the banner, then passes without end, each asking for the
// archive's path and the backup before it runs.
#pragma once

struct Console;

// Returns only by a fatal error (end of input included).
[[noreturn]] void run_passes(Console& console);
