// The tool's version, as --version, the report and the banner show it; the
// Windows version information takes the same from CMakeLists.txt.
#pragma once

#include <string_view>

inline constexpr std::string_view TOOL_VERSION = "1.6";
