// The names a run will write besides the archive (the change log, a report,
// a settings file), checked before anything is written.
#pragma once

#include <string>
#include <vector>

struct OutputName {
    std::string name;
    std::string named_by;  // for the message: "the change log", "--report", ...
};

// Ends the program before anything is written unless every output can take
// its name: none is a file the archive needs (its record, journal and backup
// too, before they exist), no two share a name, and each name can be made.
void check_output_names(const std::string& archive_path, const std::vector<OutputName>& outputs);
