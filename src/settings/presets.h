// Named settings for players who would rather pick than tune: each preset is
// a settings string that never changes (a test pins it), with a one-line
// description. The command line takes one as --preset NAME; the web page
// offers them beside its form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/options.h"

struct Preset {
    std::string name;         // "gentle"
    std::string description;  // one line, for --help and the page
    std::string settings;     // the settings string
};

const std::vector<Preset>& presets();

// The settings of the preset of that name; throws UsageError, listing the
// names, for any other.
RunOptions preset_settings(std::string_view name);

// "gentle, wild and shops-and-drops".
std::string preset_names();
