// The one way the tool fails: a fatal error carries a one-line description up
// to the entry, which prints it on stderr and exits with status 1. Nothing in
// between catches it, so a failed run never reaches the save step.
#pragma once

#include <string>

struct FatalError {
    std::string message;
};

[[noreturn]] inline void fatal(std::string message) { throw FatalError{std::move(message)}; }
