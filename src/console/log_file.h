// The change log's file in the working folder, named by log_file_name
// (pass/log_name.h).
#pragma once

#include <string>
#include <string_view>

#include "files/new_file.h"

// The log's text, with the platform's line ends, in a temporary file of the
// working folder. It is written before the archive is saved, so a folder or a
// disk that cannot take the log stops the run while the archive is untouched;
// write_output_log then gives it the log's name. Until then a failure removes
// it, so a failed run never leaves a partial log.
NewFile prepare_output_log(const std::string& log_text, std::string_view seed);

void write_output_log(NewFile& log);
