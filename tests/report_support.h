// What the report's tests share: a count of a text's occurrences and a run's
// settings with decimals the change log shows in its own way.
#pragma once

#include <string>

#include "run/options.h"

namespace report_support {

inline int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Equipment and prices on, with decimals the change log shows in its own
// way; every other area off.
inline RunOptions some_settings() {
    RunOptions o;
    o.equipment = {true, true, 1.5, 0.1, 1e-05, -0.0};
    o.prices = {true, 7, 0.5};
    o.magic.multiplier = 2.0;  // an area that is off shows none of its values
    o.exploits = true;
    return o;
}

}  // namespace report_support
