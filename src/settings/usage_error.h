// A command line, settings string or settings file the tool cannot use. A
// front end shows "<message>": the console as "error: <message> (try --help)"
// with exit status 2, the web page beside the control it concerns.
#pragma once

#include <string>

struct UsageError {
    std::string message;
};
