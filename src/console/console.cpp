#include "console/console.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "base/fatal.h"
#include "base/text_codes.h"
#include "settings/answers.h"

namespace {

template <typename T>
T parsed(std::optional<T> value, std::string_view answer, std::string_view prompt,
         std::string_view kind) {
    if (!value)
        fatal("answer " + quoted_for_error(answer) + " to " + quoted_for_error(prompt) +
              " is not " + std::string(kind));
    return *value;
}

}  // namespace

std::string quoted_for_error(std::string_view text) {
    // Control bytes, quotes and bytes above 0x7E are escaped so the message
    // stays one printable line; a long answer is cut.
    constexpr std::size_t SHOWN = 80;
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size() && i < SHOWN; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte > 0x7E || byte == '"' || byte == '\\') {
            quoted += "\\x";
            append_hex(quoted, byte, 2, HexCase::upper);
        } else {
            quoted += static_cast<char>(byte);
        }
    }
    if (text.size() > SHOWN) quoted += "...";
    return quoted + "\"";
}

namespace {

// A console that cannot be written (closed, or on a full disk) ends the run
// before anything is saved: the player would not have seen the questions.
// Flushed, so the player sees each line as the run goes, in one write call.
void show(Console& console, std::string_view text, std::string_view end = {}) {
    errno = 0;
    console.out << text << end;
    console.out.flush();
    if (!console.out) {
        const int reason = errno;
        fatal(std::string("cannot write to the console: ") +
              (reason != 0 ? std::strerror(reason) : "the output is closed"));
    }
}

}  // namespace

void say(Console& console, std::string_view line) { show(console, line, "\n"); }

void warn(Console& console, std::string_view line) {
    console.out.flush();
    console.err << "warning: " << line << std::endl;
}

std::string ask(Console& console, std::string_view prompt) {
    show(console, prompt);
    std::string line;
    if (!std::getline(console.in, line)) fatal("end of input");
    // getline stops at LF; a CR before that LF belongs to the line end.
    if (!console.in.eof() && !line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool ask_yes_no(Console& console, std::string_view prompt) {
    const std::string answer = ask(console, prompt);
    return parsed(parse_yes_no(answer), answer, prompt, "a whole number");
}

bool ask_non_zero(Console& console, std::string_view prompt) {
    const std::string answer = ask(console, prompt);
    return parsed(parse_non_zero(answer), answer, prompt, "a whole number");
}

std::int64_t ask_integer(Console& console, std::string_view prompt) {
    const std::string answer = ask(console, prompt);
    return parsed(parse_integer(answer), answer, prompt, "a whole number");
}

double ask_decimal(Console& console, std::string_view prompt) {
    const std::string answer = ask(console, prompt);
    return parsed(parse_decimal(answer), answer, prompt, "a number");
}
