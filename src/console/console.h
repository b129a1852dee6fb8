// The console dialogue: a prompt on stdout (flushed, no line end), one answer
// line from stdin. End of input and an answer of the wrong kind are fatal.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

struct Console {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;  // warnings; errors are the entry's
};

// Prints one progress line.
void say(Console& console, std::string_view line);

// Prints "warning: " and the line on stderr, after what stdout holds so far.
void warn(Console& console, std::string_view line);

// The answer: the line's bytes without its LF or CR LF. A last line without a
// line end is still an answer.
std::string ask(Console& console, std::string_view prompt);

bool ask_yes_no(Console& console, std::string_view prompt);
bool ask_non_zero(Console& console, std::string_view prompt);
std::int64_t ask_integer(Console& console, std::string_view prompt);
double ask_decimal(Console& console, std::string_view prompt);

// The answer as it can be shown inside a one-line error message.
std::string quoted_for_error(std::string_view text);
