// Numbers as the change log, the readable settings and the settings file
// write them, the same text on every platform. The append_ forms write into
// text being built (the change log) without a string of their own.
#pragma once

#include <cstdint>
#include <string>

std::string render_bool(bool value);    // True / False
std::string render_int(std::int64_t value);
// Shortest text that reads back as the same double: fixed notation for
// decimal exponents -4..15 (always with a digit after the point), otherwise
// exponent notation such as 1e-05 or 1.5e+16.
std::string render_decimal(double value);
std::string render_pair(std::int64_t first, std::int64_t second);  // [first, second]
std::string render_pair(double first, double second);

void append_int(std::string& out, std::int64_t value);
void append_decimal(std::string& out, double value);
void append_pair(std::string& out, std::int64_t first, std::int64_t second);
void append_pair(std::string& out, double first, double second);
