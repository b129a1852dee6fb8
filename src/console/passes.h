// The dialogue, and the two ways to run without it: the banner, then passes
// without end, each asking for the archive's path and the backup before it
// runs; one run from settings; putting the original tables back; the check
// code of the archive.
#pragma once

#include <string>

#include "console/command_line.h"

struct Console;

// Returns only by a fatal error (end of input included). An archive given on
// the command line takes the place of the first pass's path question.
[[noreturn]] void run_passes(Console& console, const CommandLine& line);

// One pass without questions, from a settings file or string.
void run_from_settings(Console& console, const CommandLine& line);

// The original tables back from the archive's record, without questions.
void restore_original_tables(Console& console, const std::string& archive_path);

// Prints "Check: " and the check code of the archive's tables as they are,
// writing nothing. An interrupted save that is not yet put back is an error:
// the code of a half-written archive would mislead.
void print_check_code(Console& console, const std::string& archive_path);
