// Small helpers shared by the tests: a temporary folder, whole-file I/O, and
// running the real binary with an answer script on its standard input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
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

// A path from UTF-8 text, on Windows too, where a plain string would be read
// in the system's code page.
std::filesystem::path utf8_path(const std::string& text);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Text with the platform's line ends: "\r\n" on Windows, "\n" elsewhere.
std::string platform_lines(const std::string& text);

// A change log as text with "\n" line ends. On Windows, where the file must
// have "\r\n" line ends, a bare "\n" or "\r" in it is an error.
std::string read_log(const std::filesystem::path& path);

// "" when the two files hold the same bytes, else where they first differ.
// Archives are compared in blocks: they reach past 186 MB.
std::string file_difference(const std::filesystem::path& a, const std::filesystem::path& b);

// Writes beside `archive` the table record that a save of it as it is would
// leave: the tool then knows its tables for the original ones.
void write_record_of_original_tables(const std::filesystem::path& archive);

// The names of the entries of `folder`, sorted.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

// The tool the tests start: the native build, or the Node.js build when
// VELMORA_NODE_TOOL names the script that starts it (tests/CMakeLists.txt),
// or the copy of the native build that VELMORA_TOOL names
// (tools/test_private_folder.sh).
const std::string& tool_path();
bool tool_is_node_build();

// The tool's words for a system error: its C library's. The Node.js build
// carries Emscripten's (musl), which words a few of them unlike glibc.
std::string reason_text(std::errc error);

struct ToolResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs velmora-randomizer in `folder` with `answers` as its whole standard
// input and `arguments` (UTF-8 text) on its command line. `out` and `err`
// have "\n" line ends; on Windows the tool writes them in text mode, with
// "\r\n", which is checked and undone.
ToolResult run_tool(const std::filesystem::path& folder, const std::string& answers,
                    const std::vector<std::string>& arguments = {});

// The answers of one pass, as typed. answer_script sends a follow-up answer
// only when the tool asks its question, as the tool decides it.
struct Answers {
    std::string path = "";
    std::string backup = "0";
    std::string equip = "0", equip_shuffle = "0", equip_multiplier = "1";
    std::string weapon_variance = "0", shield_variance = "0", accessory_variance = "0";
    std::string magic = "0", magic_shuffle = "0", magic_multiplier = "1";
    std::string offense_variance = "0", defense_variance = "0", field_variance = "0";
    std::string classes = "0", class_shuffle = "0", class_multiplier = "1";
    std::string base_variance = "0", levelup_variance = "0", salary_variance = "0",
                capacity_variance = "0";
    std::string monsters = "0", monster_shuffle = "0", monster_multiplier = "1",
                monster_variance = "0";
    std::string consumables = "0", shops = "0", drops = "0";
    std::string prices = "0", price_minimum = "2", price_variance = "0", consumable_shuffle = "0";
    std::string exploits = "0", seed = "seed", log = "1";
};

std::string answer_script(const Answers& answers);

// Every area on, with variances of 0.5, which change most values.
Answers every_area(const std::string& seed);

// Every area on, prices and shuffles too, exploits allowed, with a log: the
// run that writes the most.
Answers full_run(const std::string& seed);

// Whether strace is there to trace the tool, stop it at a call or fail one.
bool strace_installed();

// The banner the tool prints once at its start.
extern const std::string BANNER;

}  // namespace test
