// Small helpers shared by the tests: a temporary folder, whole-file I/O, and
// running the real binary with an answer script on its standard input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes away.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// The names of the entries of `folder`, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

struct ToolResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs velmora-randomizer in `folder` with `answers` as its whole standard input.
ToolResult run_tool(const std::filesystem::path& folder, const std::string& answers);

// The banner the tool prints once at its start.
extern const std::string BANNER;

}  // namespace test
