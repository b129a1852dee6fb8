// The one way the tool fails: a fatal error carries a one-line description up
// to the entry, which prints it on stderr and exits with status 1. Nothing in
// between catches it, so a failed run never reaches the save step.
#pragma once

#include <string>
#include <string_view>

#include "base/text_codes.h"

struct FatalError {
    std::string message;
};

[[noreturn]] inline void fatal(std::string message) { throw FatalError{std::move(message)}; }

// A file name as typed, fit for a one-line message: control bytes are shown as
// \xNN and a very long path is cut.
inline std::string shown_name(std::string_view path) {
    constexpr std::size_t LONGEST = 256;
    std::string text;
    for (std::size_t i = 0; i < path.size() && i < LONGEST; ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        if (byte < 0x20 || byte == 0x7F) {
            text += "\\x";
            append_hex(text, byte, 2, HexCase::upper);
        } else {
            text += static_cast<char>(byte);
        }
    }
    if (path.size() > LONGEST) text += "...";
    return text;
}

