// The change log: a plain-text report of the run's switches, its seed, the
// clamped settings of every enabled area and every record a randomizer
// touched. Built in memory and written after the archive has been saved.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct RunOptions;
struct Field;

std::string render_bool(bool value);    // True / False
std::string render_int(std::int64_t value);
// Shortest text that reads back as the same double: fixed notation for
// decimal exponents -4..15 (always with a digit after the point), otherwise
// exponent notation such as 1e-05 or 1.5e+16.
std::string render_decimal(double value);
std::string render_pair(std::int64_t first, std::int64_t second);  // [first, second]
std::string render_pair(double first, double second);
std::string render_pair(const Field& field);  // [old, new]

// A table's banner: rule line, title, rule line, empty line.
void append_banner(std::string& log, std::string_view rule, std::string_view title);

std::string log_header(const RunOptions& options);
std::string price_settings_section(const RunOptions& options);
std::string equipment_settings_section(const RunOptions& options);
std::string magic_settings_section(const RunOptions& options);
std::string class_settings_section(const RunOptions& options);
std::string monster_settings_section(const RunOptions& options);

// "VelmoraWii_" + seed + ".txt", with the seed's path separators and the bytes
// the platform refuses in file names replaced by "_".
std::string log_file_name(std::string_view seed);

// The log's text, with the platform's line ends, in a temporary file of the
// working folder. It is written before the archive is saved, so a folder or a
// disk that cannot take the log stops the run while the archive is untouched;
// write_output_log then renames it to the log's name. Unless that happens, the
// temporary file is removed, so a failed run never leaves a partial log.
struct PendingLog {
    PendingLog(const std::string& sOutputLog, std::string_view seed);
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
