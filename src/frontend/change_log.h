// The change log: a plain-text report of the run's switches, its seed, the
// clamped settings of every enabled area and every record a randomizer
// touched. Built in memory and written after the archive has been saved.
#pragma once

#include <cstdint>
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

// Writes the log through a temporary file and a rename, with the platform's
// line ends, so a failed write never leaves a partial log behind.
void write_output_log(const std::string& sOutputLog, std::string_view seed);
