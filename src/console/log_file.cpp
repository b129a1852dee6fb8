/*
 * Stages the change log as a new file and later commits it, in two separate calls.
 */
#include "console/log_file.h"

#include <cstdint>
#include <span>

#include "pass/log_name.h"

NewFile prepare_output_log(const std::string& log_text, std::string_view seed) {
#ifdef _WIN32
    std::string text;
    // Room for one CR per sixteen bytes; shorter lines only make the string grow.
    text.reserve(log_text.size() + log_text.size() / 16);
    for (char c : log_text) {
        if (c == '\n') text += '\r';
        text += c;
    }
#else
    const std::string& text = log_text;
#endif
    return prepare_new_file(log_file_name(seed),
                            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void write_output_log(NewFile& log) { commit_new_file(log); }
