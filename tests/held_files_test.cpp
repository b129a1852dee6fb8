// Files that another program holds open on Windows (a virus scanner, an
// editor, a backup program): the tool waits a few seconds for them, then
// says that another program is using the file and changes nothing; a journal
// that another program keeps open past its removal is never played back.
// Under Wine the test binary is a Windows program, so Wine's sharing rules
// hold between it and the tool it starts. POSIX has no such holds.
#include <gtest/gtest.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "archive_maker.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

constexpr std::uint32_t ARCHIVE_SEED = 21;
const std::string SETTINGS = "[equipment]\nenabled = true\nweapon_variance = 0.5\n[prices]\nenabled = true\n";
const std::string JOURNAL = "GAME.PAC.velmora-journal";
const std::string RECORD = "GAME.PAC.velmora";

// A file held open by this program, as another program would hold it.
struct Held {
    HANDLE handle = INVALID_HANDLE_VALUE;
    Held(const fs::path& path, DWORD share) {
        handle = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot hold " + path.string() + " (error " + std::to_string(GetLastError()) +
                                     ")");
    }
    ~Held() { release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    void release() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
};

// An archive of the maker with the record of its original tables beside it,
// and a settings file beside the folder, so the folder holds only the
// archive's files.
struct Archive {
    test::TempDir dir;
    fs::path path = dir / "GAME.PAC";
    fs::path settings = dir.path.parent_path() / (dir.path.filename().string() + ".toml");
    Archive() {
        archive_maker::make_archive(path.string(), ARCHIVE_SEED);
        test::write_record_of_original_tables(path);
        test::write_file(settings, SETTINGS);
    }
    ~Archive() {
        std::error_code ignored;
        fs::remove(settings, ignored);
    }
    test::ToolResult run() const {
        return test::run_tool(dir.path, "", {"GAME.PAC", "--settings", settings.string(), "--seed", "held"});
    }
    // The dialogue given only the path: the pass settles an interrupted save
    // before its first question, and the input ends there.
    test::ToolResult start_and_stop() const { return test::run_tool(dir.path, "GAME.PAC\n"); }
};

// Every file of a folder, by name.
std::vector<std::pair<std::string, std::string>> contents(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : test::folder_entries(folder))
        files.emplace_back(name, test::read_file(folder / name));
    return files;
}

// What a run that no other program disturbs leaves in its folder.
const std::vector<std::pair<std::string, std::string>>& undisturbed_run() {
    static const auto left = [] {
        const Archive a;
        const auto result = a.run();
        EXPECT_EQ(result.exit_code, 0) << result.err;
        return contents(a.dir.path);
    }();
    return left;
}

void expect_contents(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& expected) {
    const auto now = contents(folder);
    ASSERT_EQ(test::folder_entries(folder).size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(now[i].first, expected[i].first);
        EXPECT_TRUE(now[i].second == expected[i].second) << expected[i].first << " holds other bytes";
    }
}

// A file's bytes, or "" when it is not there (or went as it was read).
std::string bytes_if_there(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether one of the tool's temporaries holds `bytes`.
bool a_temporary_holds(const fs::path& folder, const std::string& bytes) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".velmora-") && name.ends_with(".tmp") && bytes_if_there(entry.path()) == bytes)
            return true;
    }
    return false;
}

const std::string& file_of(const std::vector<std::pair<std::string, std::string>>& files, const std::string& name) {
    for (const auto& [file_name, bytes] : files)
        if (file_name == name) return bytes;
    throw std::runtime_error("no " + name + " among the files");
}

// Waits until `happened`, or until the tool has ended without it: false then.
bool wait_for(const std::function<bool()>& happened, const std::atomic<bool>& tool_ended) {
    while (!happened()) {
        if (tool_ended) return happened();
        Sleep(5);
    }
    return true;
}

// Runs the tool in `a` while `holder` runs in a thread of its own; `holder`
// says what went wrong, if anything.
test::ToolResult run_beside(const Archive& a, const std::function<std::string(const std::atomic<bool>&)>& holder,
                            std::string& holder_failure) {
    std::atomic<bool> tool_ended{false};
    std::thread thread([&] {
        try {
            holder_failure = holder(tool_ended);
        } catch (const std::exception& failure) {
            holder_failure = failure.what();
        }
    });
    test::ToolResult result;
    try {
        result = a.run();
    } catch (...) {
        tool_ended = true;
        thread.join();
        throw;
    }
    tool_ended = true;
    thread.join();
    return result;
}

// The platform's own calls: a file held for good is reported as held by
// another program once the retries are over, and nothing changes. Windows
// refuses to replace a held file with the same error as one that may not be
// replaced (ERROR_ACCESS_DENIED); a read-only file, which may not be removed,
// is not called held.
TEST(HeldFilesTest, ThePlatformNamesAHoldAndOnlyAHold) {
    test::TempDir dir;
    test::write_file(dir / "new", "new");
    test::write_file(dir / "held", "held");
    test::write_file(dir / "read-only", "read-only");
    std::error_code error;
    {
        const Held held(dir / "held", FILE_SHARE_READ | FILE_SHARE_WRITE);
        EXPECT_FALSE(platform::replace_file((dir / "new").string(), (dir / "held").string(), error));
        EXPECT_TRUE(platform::held_by_another_program(error)) << error.message();
        EXPECT_EQ(error.message(), "another program is using it");
    }
    EXPECT_EQ(test::read_file(dir / "held"), "held");
    EXPECT_EQ(test::read_file(dir / "new"), "new");

    ASSERT_TRUE(SetFileAttributesW((dir / "read-only").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(platform::remove_file((dir / "read-only").string(), error));
    EXPECT_EQ(error, std::errc::permission_denied);
    EXPECT_FALSE(platform::held_by_another_program(error));
    SetFileAttributesW((dir / "read-only").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// An archive that another program holds for the whole run: the tool says so,
// names the archive, and leaves every file as it was.
TEST(HeldFilesTest, AnArchiveHeldForTheWholeRunStopsItWithNothingChanged) {
    const Archive a;
    const auto before = contents(a.dir.path);
    test::ToolResult result;
    {
        const Held held(a.path, 0);
        result = a.run();
    }
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "error: another program is using GAME.PAC; close it and start again; nothing was changed\n");
    expect_contents(a.dir.path, before);
}

// A file held for a moment where the run needs it, then let go: the tool
// waits and the run ends as if nothing had held it. Each hold, sharing only
// reading, is taken before the tool starts and let go half a second after the
// tool has shown that it is at the hold (by a file it writes just before).
TEST(HeldFilesTest, AFileHeldForAMomentOnlyDelaysTheRun) {
    const auto& expected = undisturbed_run();
    const std::string log = file_of(expected, "VelmoraWii_held.txt");
    struct Case {
        std::string name;
        std::string held;
        std::function<bool(const fs::path&)> tool_is_at_the_hold;
    };
    const Case cases[] = {
        // The save opens the archive for writing once the log is written under its temporary name.
        {"the archive, at the save", "GAME.PAC",
         [&](const fs::path& folder) { return a_temporary_holds(folder, log); }},
        // The record is replaced just after the journal is written.
        {"the record, at its replacement", RECORD,
         [](const fs::path& folder) { return fs::exists(folder / JOURNAL); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Archive a;
        const std::string original_archive = test::read_file(a.path);
        auto held = std::make_unique<Held>(a.dir / c.held, FILE_SHARE_READ);
        std::string failure;
        const auto result = run_beside(
            a,
            [&](const std::atomic<bool>& tool_ended) -> std::string {
                const bool at_the_hold = wait_for([&] { return c.tool_is_at_the_hold(a.dir.path); }, tool_ended);
                if (at_the_hold) Sleep(500);
                // Still waiting: the archive is as it was.
                const bool untouched = bytes_if_there(a.path) == original_archive;
                held->release();
                if (!at_the_hold) return "the tool never reached the hold";
                return untouched ? "" : "the archive changed while the tool should wait";
            },
            failure);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(result.exit_code, 0) << result.err;
        expect_contents(a.dir.path, expected);
    }
}

// Holds the record (sharing only reading) until the tool has written the
// journal and waits to replace the record; then holds the journal with
// `share` and lets go of the record. Returns what went wrong, if anything.
std::string hold_the_journal_at_the_save(const Archive& a, DWORD share, std::unique_ptr<Held>& journal,
                                         Held& record, const std::atomic<bool>& tool_ended) {
    const bool written = wait_for([&] { return fs::exists(a.dir / JOURNAL); }, tool_ended);
    if (written) journal = std::make_unique<Held>(a.dir / JOURNAL, share);
    record.release();
    return written ? "" : "the tool never wrote its journal";
}

// The journal held, sharing reading and writing but not its removal, from
// the save until half a second after the archive holds the run's tables:
// the tool waits to remove it, and the run ends as an undisturbed one.
TEST(HeldFilesTest, AJournalHeldAtItsRemovalOnlyDelaysTheRun) {
    const auto& expected = undisturbed_run();
    const std::string& expected_archive = file_of(expected, "GAME.PAC");
    const Archive a;
    Held record(a.dir / RECORD, FILE_SHARE_READ);
    std::unique_ptr<Held> journal;
    std::string failure;
    const auto result = run_beside(
        a,
        [&](const std::atomic<bool>& tool_ended) -> std::string {
            const std::string held = hold_the_journal_at_the_save(a, FILE_SHARE_READ | FILE_SHARE_WRITE, journal,
                                                                  record, tool_ended);
            if (!held.empty()) return held;
            const bool written =
                wait_for([&] { return bytes_if_there(a.path) == expected_archive; }, tool_ended);
            if (written) Sleep(500);
            const bool journal_kept = fs::exists(a.dir / JOURNAL);
            journal->release();
            if (!written) return "the tool never wrote the archive";
            return journal_kept ? "" : "the journal went while it was held";
        },
        failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    expect_contents(a.dir.path, expected);
}

// A journal that another program holds open sharing everything, its removal
// too, while the tool saves: the removal succeeds, but the file lives on
// until that program closes it (under Wine, and on Windows without POSIX
// removal, with its name and bytes). The save has printed "Done.", so the
// next start must play nothing back: not while the journal is still held,
// nor once it is closed.
TEST(HeldFilesTest, AJournalThatOutlivesItsRemovalIsNeverPlayedBack) {
    const auto& expected = undisturbed_run();
    const Archive a;
    Held record(a.dir / RECORD, FILE_SHARE_READ);
    std::unique_ptr<Held> journal;
    std::string failure;
    const auto result = run_beside(
        a,
        [&](const std::atomic<bool>& tool_ended) {
            return hold_the_journal_at_the_save(a, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, journal,
                                                record, tool_ended);
        },
        failure);
    ASSERT_EQ(failure, "");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find("Writing to GAME.PAC...\nDone.\n"), std::string::npos) << result.out;

    for (const bool still_held : {true, false}) {
        SCOPED_TRACE(still_held ? "the journal still held" : "the journal closed");
        if (!still_held) journal->release();
        const auto next = a.start_and_stop();
        EXPECT_NE(next.out.find("Make a backup of the .pac file?"), std::string::npos) << next.out << next.err;
        EXPECT_EQ(next.out.find("interrupted"), std::string::npos) << next.out;
        EXPECT_TRUE(bytes_if_there(a.path) == file_of(expected, "GAME.PAC"));
        EXPECT_TRUE(bytes_if_there(a.dir / RECORD) == file_of(expected, RECORD));
    }
    expect_contents(a.dir.path, expected);
}

#else

// Only Windows lets a program hold a file against others: no POSIX failure,
// not even a busy file, is taken for such a hold.
TEST(HeldFilesTest, NoFailureIsAHoldOutsideWindows) {
    for (const std::errc code : {std::errc::permission_denied, std::errc::device_or_resource_busy,
                                 std::errc::text_file_busy, std::errc::resource_unavailable_try_again})
        EXPECT_FALSE(platform::held_by_another_program(std::make_error_code(code)));
}

#endif  // _WIN32

}  // namespace
