// The change log's file name, one rule for every front end: the console
// writes the log under it, the web page offers the log for download by it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// "VelmoraWii_" + seed + ".txt", with the seed's path separators and the bytes
// the platform refuses in file names replaced by "_". Where names are Unicode
// text (Windows, whose names are UTF-16, and Node.js and the browser, whose
// names are JavaScript strings), so is every byte that is not part of a UTF-8
// character: it could only stand there as U+FFFD.
std::string log_file_name(std::string_view seed);

// The same name without ".txt": the web page names the report and the spoiler
// file it offers after it ("-report.html", "-spoiler.json").
std::string log_file_stem(std::string_view seed);
