// The change log's file: "VelmoraWii_" + seed + ".txt" in the working folder.
#pragma once

#include <string>
#include <string_view>

#include "data/new_file.h"

// "VelmoraWii_" + seed + ".txt", with the seed's path separators and the bytes
// the platform refuses in file names replaced by "_". On Windows, whose names
// are UTF-16, so is every byte that is not part of a UTF-8 character.
std::string log_file_name(std::string_view seed);

// The length of the valid UTF-8 character that `text` starts with, or 0
// (text that is not empty).
std::size_t utf8_character_length(std::string_view text);

// The log's text, with the platform's line ends, in a temporary file of the
// working folder. It is written before the archive is saved, so a folder or a
// disk that cannot take the log stops the run while the archive is untouched;
// write_output_log then gives it the log's name. Until then a failure removes
// it, so a failed run never leaves a partial log.
NewFile prepare_output_log(const std::string& log_text, std::string_view seed);

void write_output_log(NewFile& log);
