// The change log's file: "VelmoraWii_" + seed + ".txt" in the working folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// "VelmoraWii_" + seed + ".txt", with the seed's path separators and the bytes
// the platform refuses in file names replaced by "_".
std::string log_file_name(std::string_view seed);

// The log's text, with the platform's line ends, in a temporary file of the
// working folder. It is written before the archive is saved, so a folder or a
// disk that cannot take the log stops the run while the archive is untouched;
// write_output_log then renames it to the log's name. Unless that happens, the
// temporary file is removed, so a failed run never leaves a partial log.
struct PendingLog {
    PendingLog(const std::string& log_text, std::string_view seed);
    ~PendingLog();
    PendingLog(const PendingLog&) = delete;
    PendingLog& operator=(const PendingLog&) = delete;

    std::string name;
    std::filesystem::path partial;
    bool written = false;
};

void write_output_log(PendingLog& log);

// Removes a log temporary that a run killed before its end left behind.
void discard_partial_log();
