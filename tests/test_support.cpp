/*
 * Runs the tool as a child process for the tests and gives them the folders, files and comparisons
 * they need around it. An Answers value becomes a script of input lines through answer_script;
 * run_tool feeds that script to the tool's standard input from a file and hands back the exit code
 * and both output streams. Text read back from the tool or its log has its line ends turned into
 * plain newlines, so expected strings are the same on every platform. Helpers that cannot read,
 * write or start something throw, which keeps a broken setup apart from a wrong result of the
 * tool.
 */
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>

#include "settings/answers.h"
#include "game/game_image.h"
#include "files/table_record.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace test {

const std::string BANNER =
    " -V1.6---------------------------------- \n"
    " VELMORA WII RANDOMIZER\n"
    " --------------------------------------- \n\n";

// create_directory returns false when the name already exists, and the loop then tries another, so
// a TempDir never shares a folder that was there before. The counter tells folders of one process
// apart, the random number those of different processes.
TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    for (;;) {
        path = fs::temp_directory_path() /
               ("velmora-test-" + std::to_string(entropy()) + "-" + std::to_string(counter++));
        if (fs::create_directory(path)) return;
    }
}

// A test may have made the folder read-only, which would stop its entries from being removed, so
// the owner's permissions come back first. The error_code overloads report failure without
// throwing from the destructor; a folder that cannot be removed just stays behind.
TempDir::~TempDir() {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

// A path built from char8_t text is read as UTF-8; from plain char, Windows would use the active
// code page.
fs::path utf8_path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // The size is taken first and the read must fill it: a file that comes up short sets the
    // stream's fail state and throws below. An empty file gives an empty string.
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string platform_lines(const std::string& text) {
#ifdef _WIN32
    std::string lines;
    for (char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return lines;
#else
    return text;
#endif
}

namespace {

// Undoes platform_lines, insisting that every line end is the platform's.
std::string lines_from_platform(const std::string& bytes, const std::string& what) {
#ifdef _WIN32
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The CR of a CR LF pair is dropped here and its LF is kept on the next pass, where the
        // byte before it is that CR. A CR or LF without its partner throws.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (bytes[i] == '\r' || (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')))
            throw std::runtime_error(what + " has a line end other than CR LF at byte " +
                                     std::to_string(i));
        text += bytes[i];
    }
    return text;
#else
    (void)what;
    return bytes;
#endif
}

}  // namespace

std::string read_log(const fs::path& path) {
    return lines_from_platform(read_file(path), path.filename().string());
}

// Returns an empty string for equal files and a reason otherwise, so a test that compares the
// result with "" prints where the files part.
std::string file_difference(const fs::path& a, const fs::path& b) {
    std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
    if (!in_a || !in_b) return "cannot open " + a.string() + " or " + b.string();
    std::string block_a(1 << 20, '\0'), block_b(1 << 20, '\0');
    for (std::int64_t at = 0;; at += in_a.gcount()) {
        in_a.read(block_a.data(), static_cast<std::streamsize>(block_a.size()));
        in_b.read(block_b.data(), static_cast<std::streamsize>(block_b.size()));
        // Near the end the two reads can differ in size, so only the common part is compared.
        // Files of 5 and 7 bytes with the same first five get past memcmp and end as "lengths
        // differ".
        const auto n = static_cast<std::size_t>(std::min(in_a.gcount(), in_b.gcount()));
        // memcmp first: archives are large, and the unoptimized sanitized
        // test binary would step through them byte by byte for long.
        if (std::memcmp(block_a.data(), block_b.data(), n) != 0) {
            // memcmp only says that the blocks differ; mismatch finds the place, and `at`, the
            // offset of the block's start, makes it a position in the file.
            const auto at_a = std::mismatch(block_a.begin(), block_a.begin() + static_cast<std::ptrdiff_t>(n),
                                            block_b.begin()).first;
            return "first difference at byte " + std::to_string(at + (at_a - block_a.begin()));
        }
        if (in_a.gcount() != in_b.gcount()) return "lengths differ";
        // Both files have ended together. After a short last block the next reads deliver nothing,
        // so the loop comes here one pass later.
        if (n == 0) return "";
    }
}

// The record is made from the archive as it stands at the call, so call this before a run changes
// the tables.
void write_record_of_original_tables(const fs::path& archive) {
    const GameImage image = load_game_image(archive.string());
    const Bytes record = encode_table_record(image);
    write_file(archive.string() + ".velmora", std::string(record.begin(), record.end()));
}

// Sorted because directory_iterator gives no fixed order; subfolders are listed by name but not
// entered.
std::vector<std::string> folder_entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // A run's lock file, left where the run could not remove it (a folder
        // made read-only under it, a kill, a signal): the next run takes it
        // over. LockTest checks with the whole listing that a run that ends
        // leaves none.
        if (name.rfind(".velmora-lock-", 0) == 0) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// A variable set to the empty string counts as unset.
const char* environment_path(const char* name) {
    const char* const value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

// VELMORA_NODE_TOOL wins over VELMORA_TOOL, and the built-in path is the fallback. The choice is
// made at the first call and kept, so changing the environment later has no effect here, although
// tool_is_node_build reads its variable anew each time.
const std::string& tool_path() {
    static const std::string path = [] {
        if (const char* const node_tool = environment_path("VELMORA_NODE_TOOL")) return std::string(node_tool);
        if (const char* const copy = environment_path("VELMORA_TOOL")) return std::string(copy);
        return std::string(VELMORA_BINARY);
    }();
    return path;
}

bool tool_is_node_build() { return environment_path("VELMORA_NODE_TOOL") != nullptr; }

// For the node build two errors have fixed wordings; in the other cases the text is the host
// library's own message.
std::string reason_text(std::errc error) {
    if (tool_is_node_build()) {
        if (error == std::errc::filename_too_long) return "Filename too long";
        if (error == std::errc::io_error) return "I/O error";
    }
    return std::make_error_code(error).message();
}

// Switches on the eight areas and sets their variances to 0.5. Shuffles, multipliers, exploits and
// the remaining answers keep the defaults of Answers.
Answers every_area(const std::string& seed) {
    Answers a;
    a.equip = a.magic = a.classes = a.monsters = a.consumables = a.shops = a.drops = a.prices = "1";
    a.weapon_variance = a.shield_variance = a.accessory_variance = "0.5";
    a.offense_variance = a.defense_variance = a.field_variance = "0.5";
    a.base_variance = a.levelup_variance = a.salary_variance = a.capacity_variance = "0.5";
    a.monster_variance = a.price_variance = "0.5";
    a.seed = seed;
    return a;
}

// Adds exploits and the equip, class and consumable shuffles; the magic and monster shuffles stay
// at their defaults.
Answers full_run(const std::string& seed) {
    Answers a = every_area(seed);
    a.equip_shuffle = a.class_shuffle = "1";
    a.consumable_shuffle = a.exploits = "1";
    return a;
}

bool strace_installed() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// Writes one line per question in the order the tool asks them. Follow-up answers go in only when
// their area is a yes, since one line too many or too few would shift every later answer onto the
// wrong question.
std::string answer_script(const Answers& a) {
    std::string script;
    auto send = [&script](const std::string& answer) { script += answer + "\n"; };
    // Uses the parser from the settings code instead of comparing with "1"; an answer it cannot
    // read counts as no.
    auto yes = [](const std::string& answer) { return parse_yes_no(answer).value_or(false); };
    send(a.path);
    send(a.backup);
    send(a.equip);
    if (yes(a.equip))
        for (const auto* answer : {&a.equip_shuffle, &a.equip_multiplier, &a.weapon_variance,
                                   &a.shield_variance, &a.accessory_variance})
            send(*answer);
    send(a.magic);
    if (yes(a.magic))
        for (const auto* answer : {&a.magic_shuffle, &a.magic_multiplier, &a.offense_variance,
                                   &a.defense_variance, &a.field_variance})
            send(*answer);
    send(a.classes);
    if (yes(a.classes))
        for (const auto* answer : {&a.class_shuffle, &a.class_multiplier, &a.base_variance,
                                   &a.levelup_variance, &a.salary_variance, &a.capacity_variance})
            send(*answer);
    send(a.monsters);
    if (yes(a.monsters))
        for (const auto* answer : {&a.monster_shuffle, &a.monster_multiplier, &a.monster_variance})
            send(*answer);
    send(a.consumables);
    send(a.shops);
    send(a.drops);
    send(a.prices);
    if (yes(a.prices)) {
        send(a.price_minimum);
        send(a.price_variance);
        // Needs both areas: with consumables "1" and prices "0" this answer is left out.
        if (yes(a.consumables)) send(a.consumable_shuffle);
    }
    send(a.exploits);
    send(a.seed);
    send(a.log);
    return script;
}

#ifdef _WIN32

namespace {

// A handle that the tool inherits as one of its standard streams.
HANDLE inheritable_file(const fs::path& path, DWORD access, DWORD disposition) {
    // The TRUE marks the handle as inheritable; the child gets it only because CreateProcessW is
    // also told to pass handles on.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ, &inherit, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
    return file;
}

// An argument as the program's command line must carry it for
// CommandLineToArgvW to give it back: in quotes, with the backslashes before
// a quote doubled and the quote escaped.
std::wstring quoted_argument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three (2 * 1 + 1) and then the quote; one before
        // any other character stays one.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes at the end stand before the closing quote, so they are doubled too; otherwise
    // the last would escape it.
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// Starts the tool in `folder` with its standard streams on the three files and
// returns its exit status. Under load Wine now and then refuses to start a
// program at all; the tool never ran then, so the start is tried again, at
// most three times in all, each retry said on stderr.
int run_with_streams(const fs::path& folder, const fs::path& in, const fs::path& out,
                     const fs::path& err, const std::vector<std::string>& arguments) {
    const fs::path tool = fs::path(tool_path()).make_preferred();
    std::wstring command_line = L"\"" + tool.wstring() + L"\"";
    for (const std::string& argument : arguments)
        command_line += L" " + quoted_argument(fs::path(std::u8string(argument.begin(), argument.end())).wstring());
    PROCESS_INFORMATION process{};
    for (int attempt = 1;; ++attempt) {
        // Opened anew on each try, because the handles are closed after every attempt.
        HANDLE streams[] = {inheritable_file(in, GENERIC_READ, OPEN_EXISTING),
                            inheritable_file(out, GENERIC_WRITE, CREATE_ALWAYS),
                            inheritable_file(err, GENERIC_WRITE, CREATE_ALWAYS)};
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = streams[0];
        startup.hStdOutput = streams[1];
        startup.hStdError = streams[2];
        std::wstring writable_line = command_line;  // CreateProcessW may write into it
        const BOOL started = CreateProcessW(tool.c_str(), writable_line.data(), nullptr, nullptr, TRUE, 0,
                                            nullptr, folder.c_str(), &startup, &process);
        // Read before the CloseHandle calls, which could overwrite the last error.
        const DWORD error = started ? 0 : GetLastError();
        // The child has its own inherited copies, so these can go whether or not it started.
        for (HANDLE stream : streams) CloseHandle(stream);
        if (started) break;
        const std::string failure =
            "cannot start " + tool.string() + " (error " + std::to_string(error) + ")";
        if (attempt == 3) throw std::runtime_error(failure);
        std::cerr << failure << ", try " << attempt << "; starting it again\n";
        Sleep(500);
    }
    DWORD exit_code = 0;
    // There is no time limit here, and the exit code is final only once the process has ended.
    WaitForSingleObject(process.hProcess, INFINITE);
    const BOOL finished = GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!finished) throw std::runtime_error("lost the exit status of " + tool.string());
    return static_cast<int>(exit_code);
}

}  // namespace

#endif

ToolResult run_tool(const fs::path& folder, const std::string& answers, const std::vector<std::string>& arguments) {
    // The answer script and the captured streams live beside the folder, so a
    // test can compare the folder's entries exactly.
    TempDir io;
    write_file(io / "answers", answers);
    ToolResult result;
#ifdef _WIN32
    result.exit_code = run_with_streams(folder, io / "answers", io / "out", io / "err", arguments);
#else
    // Each argument in single quotes, a quote in it closed, escaped and reopened.
    std::string line = "\"" + tool_path() + "\"";
    for (const std::string& argument : arguments) {
        line += " '";
        // it's becomes 'it'\''s', which the shell joins back into one word.
        for (char c : argument) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += "'";
    }
    // The redirections belong to the tool, not to cd: if cd fails, no output files appear and
    // read_file throws below. A relative tool path would be resolved from `folder`.
    const std::string command = "cd \"" + folder.string() + "\" && " + line + " < \"" +
                                (io / "answers").string() + "\" > \"" + (io / "out").string() +
                                "\" 2> \"" + (io / "err").string() + "\"";
    const int status = std::system(command.c_str());
    // A tool ended by a signal gives 128 plus its number, the shell's own convention: signal 9
    // gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    // Both streams must be read before returning, as `io` deletes its files when it goes out of
    // scope.
    result.out = lines_from_platform(read_file(io / "out"), "the tool's standard output");
    result.err = lines_from_platform(read_file(io / "err"), "the tool's standard error");
    return result;
}

}  // namespace test
