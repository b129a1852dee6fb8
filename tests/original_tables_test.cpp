// Re-rolls, the table record and the save journal, end to end: the real
// binary on synthetic archives, compared byte for byte with runs on the
// original archive.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_maker.h"
#include "data/companions.h"
#include "data/file_format.h"
#include "data/save_journal.h"
#include "data/table_directory.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

constexpr std::uint32_t ARCHIVE_SEED = 5;
const std::string RANDOMIZED_BEFORE =
    "The archive was randomized before; this run starts again from its original tables.\n";
const std::string REPLACED =
    "The archive's tables differ from the ones this tool recorded; they are taken as the original tables.\n";
const std::string PLAYED_BACK =
    "The last save of this archive was interrupted; the archive is back as it was before it.\n";
const std::string FIRST_QUESTION = "Allow Randomized Equipment? [0-1]> ";
const std::string BACKUP_MADE = "Making backup, this might take a while...\nDone.\n";

test::Answers every_area(const std::string& seed, const std::string& backup = "0") {
    test::Answers a = test::every_area(seed);
    a.backup = backup;
    // A price floor of 512 makes lowest price bytes of 0: records a second
    // run over its own output would misread.
    a.price_minimum = "512";
    return a;
}

test::Answers every_area_off(const std::string& seed, const std::string& backup = "0") {
    test::Answers a;
    a.backup = backup;
    a.seed = seed;
    return a;
}

struct Archive {
    test::TempDir dir;
    fs::path path = dir / "GAME.PAC";
    explicit Archive(const std::string& name = "GAME.PAC") : path(dir / name) {
        archive_maker::make_archive(path.string(), ARCHIVE_SEED);
    }
};

// The archive and log that `answers` give on the original archive.
struct DirectRun {
    Archive archive;
    std::string log;
    DirectRun(const test::Answers& answers) {
        const auto result = test::run_tool(archive.dir.path, test::answer_script(answers));
        EXPECT_EQ(result.err, "error: end of input\n");
        log = test::read_file(archive.dir / ("VelmoraWii_" + answers.seed + ".txt"));
    }
};

// Changes one byte in place, as another program would.
void flip_byte(const fs::path& file, std::int64_t at) {
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekg(at);
    const char byte = static_cast<char>(stream.get() ^ 0x5A);
    stream.seekp(at);
    stream.put(byte);
}

// The 64 bytes of the archive at `at`.
Bytes bytes_at(const fs::path& file, std::int64_t at) {
    std::ifstream stream(file, std::ios::binary);
    stream.seekg(at);
    Bytes bytes(64);
    stream.read(reinterpret_cast<char*>(bytes.data()), 64);
    return bytes;
}

// What a pass prints between its backup question and its first area question.
std::string line_before_first_question(const std::string& out, std::size_t pass) {
    std::size_t at = 0;
    for (std::size_t i = 0; i <= pass; ++i) at = out.find(FIRST_QUESTION, at + 1);
    const std::size_t start = out.rfind('>', at) + 2;
    return out.substr(start, at - start);
}

TEST(OriginalTablesTest, AReRollEqualsTheDirectRunAndEveryAreaOffRestoresTheOriginal) {
    const DirectRun direct(every_area("second"));
    Archive original;
    Archive a;
    test::write_file(a.dir / "GAME.PAC.backup", "a backup of another day");
    // Three passes: A, then B with a backup, then every area off.
    const auto result = test::run_tool(a.dir.path, test::answer_script(every_area("first")) +
                                                       test::answer_script(every_area("second", "1")) +
                                                       test::answer_script(every_area_off("off")));
    EXPECT_EQ(result.err, "error: end of input\n");
    EXPECT_EQ(line_before_first_question(result.out, 0), "");
    EXPECT_EQ(line_before_first_question(result.out, 1), BACKUP_MADE + RANDOMIZED_BEFORE);
    EXPECT_EQ(line_before_first_question(result.out, 2), RANDOMIZED_BEFORE);

    // The backup of the second pass holds the original tables, not the first pass's.
    EXPECT_EQ(test::file_difference(a.dir / "GAME.PAC.backup", original.path), "");
    EXPECT_EQ(test::read_file(a.dir / "VelmoraWii_second.txt"), direct.log);
    EXPECT_EQ(test::file_difference(a.path, original.path), "");
    EXPECT_EQ(test::folder_entries(a.dir.path),
              (Names{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora", "VelmoraWii_first.txt",
                     "VelmoraWii_off.txt", "VelmoraWii_second.txt"}));

    // B once more from the restored archive: the same archive as B on the original.
    test::run_tool(a.dir.path, test::answer_script(every_area("second")));
    EXPECT_EQ(test::file_difference(a.path, direct.archive.path), "");
    EXPECT_EQ(test::read_file(a.dir / "VelmoraWii_second.txt"), direct.log);
}

TEST(OriginalTablesTest, TablesChangedElsewhereAreTakenAsTheOriginalOnes) {
    Archive a;
    DirectRun changed(every_area("first"));
    test::run_tool(a.dir.path, test::answer_script(every_area("first")));
    for (const fs::path& archive : {a.path, changed.archive.path})
        flip_byte(archive, MONSTER_TABLE + 100);  // another program's change

    const auto result = test::run_tool(a.dir.path, test::answer_script(every_area_off("off", "1")) +
                                                       test::answer_script(every_area_off("off")));
    EXPECT_EQ(result.err, "error: end of input\n");
    EXPECT_EQ(line_before_first_question(result.out, 0), BACKUP_MADE + REPLACED);
    EXPECT_EQ(line_before_first_question(result.out, 1), "");  // recorded as the originals now
    EXPECT_EQ(test::file_difference(a.path, changed.archive.path), "");
    EXPECT_EQ(test::file_difference(a.dir / "GAME.PAC.backup", changed.archive.path), "");
}

// The record as the tool wrote it, with its format version changed and
// sealed again, as a newer release would write it.
std::string with_version(const std::string& record, std::uint32_t version) {
    Bytes bytes(record.begin(), record.end() - 64);
    for (int i = 0; i < 4; ++i) bytes[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(version >> (8 * i));
    seal(bytes);
    return std::string(bytes.begin(), bytes.end());
}

TEST(OriginalTablesTest, AnUnusableRecordStopsTheRunBeforeAnythingIsWritten) {
    const std::string advice =
        "; restore GAME.PAC from its backup, or move GAME.PAC.velmora away to take the archive's "
        "tables as they are now as its original ones\n";
    struct Case {
        std::string name;
        void (*spoil)(const fs::path& record);
        std::string error;
    };
    const Case cases[] = {
        {"a byte changed", [](const fs::path& r) { flip_byte(r, 100); },
         "error: GAME.PAC.velmora is damaged" + advice},
        {"cut short", [](const fs::path& r) { fs::resize_file(r, fs::file_size(r) - 1); },
         "error: GAME.PAC.velmora is damaged" + advice},
        {"empty", [](const fs::path& r) { test::write_file(r, ""); },
         "error: GAME.PAC.velmora is damaged" + advice},
        {"a newer format", [](const fs::path& r) { test::write_file(r, with_version(test::read_file(r), 2)); },
         "error: GAME.PAC.velmora was written in format 2, which this version of velmora-randomizer "
         "cannot read" + advice},
        {"a folder",
         [](const fs::path& r) {
             fs::remove(r);
             fs::create_directory(r);
         },
         "error: cannot read GAME.PAC.velmora: Is a directory" + advice},
        // Read whole, a record of any size would take as much memory.
        {"8 GiB long", [](const fs::path& r) { fs::resize_file(r, std::uintmax_t{8} << 30); },
         "error: GAME.PAC.velmora is 8589934592 bytes long, far too long for a file of this tool" + advice},
#ifndef _WIN32
        // Neither hangs the run nor is followed elsewhere.
        {"a named pipe",
         [](const fs::path& r) {
             fs::remove(r);
             ::mkfifo(r.c_str(), 0644);
         },
         "error: GAME.PAC.velmora is not a regular file" + advice},
        {"a link to a file",
         [](const fs::path& r) {
             fs::rename(r, r.parent_path() / "elsewhere");
             fs::create_symlink("elsewhere", r);
         },
         "error: GAME.PAC.velmora is not a regular file" + advice},
#endif
    };
    const DirectRun first(every_area("first"));
    for (const Case& c : cases) {
        Archive a;
        test::run_tool(a.dir.path, test::answer_script(every_area("first")));
        test::write_file(a.dir / "GAME.PAC.backup", "a backup of another day");
        c.spoil(a.dir / "GAME.PAC.velmora");
        const Names entries = test::folder_entries(a.dir.path);
        for (const std::string backup : {"1", "0"}) {
            const auto result = test::run_tool(a.dir.path, test::answer_script(every_area("second", backup)));
            EXPECT_EQ(result.exit_code, 1) << c.name;
            EXPECT_EQ(result.err, c.error) << c.name;
            EXPECT_EQ(result.out.find(BACKUP_MADE), std::string::npos) << c.name;
            EXPECT_EQ(test::file_difference(a.path, first.archive.path), "") << c.name;
            EXPECT_EQ(test::read_file(a.dir / "GAME.PAC.backup"), "a backup of another day") << c.name;
            EXPECT_EQ(test::folder_entries(a.dir.path), entries) << c.name;
        }
    }
}

TEST(OriginalTablesTest, AnInterruptedSaveIsPlayedBackAndAJournalCutShortIsRemoved) {
    Archive original;
    struct Case {
        std::string name;
        std::size_t cut;  // bytes taken off the end of the journal
        bool record_before;
        bool played_back;
    };
    const Case cases[] = {
        {"complete, no record before", 0, false, true},
        {"complete, a record before", 0, true, true},
        {"cut short", 1, false, false},
        {"cut to its first byte", 0x7FFFFFFF, false, false},
    };
    for (const Case& c : cases) {
        Archive a;
        // What a save cut short in its writes leaves: the journal holds the
        // bytes as they were, the archive some new ones, and the new record.
        const Bytes tables = bytes_at(a.path, WEAPON_TABLE);
        Bytes written = tables;
        written[10] ^= 0x5A;  // as flip_byte below
        const std::optional<Bytes> record_before =
            c.record_before ? std::optional<Bytes>(Bytes{'o', 'l', 'd'}) : std::nullopt;
        write_save_journal(a.path.string(), static_cast<std::int64_t>(fs::file_size(a.path)),
                           {Stretch{WEAPON_TABLE, tables, written}}, record_before);
        const fs::path journal = a.dir / "GAME.PAC.velmora-journal";
        fs::resize_file(journal, fs::file_size(journal) - std::min<std::uintmax_t>(c.cut, fs::file_size(journal) - 1));
        if (c.played_back) {
            flip_byte(a.path, WEAPON_TABLE + 10);
            test::write_file(a.dir / "GAME.PAC.velmora", "the record of the save that was cut short");
        }

        const auto result = test::run_tool(a.dir.path, "\n");
        EXPECT_EQ(result.err, "error: end of input\n") << c.name;
        EXPECT_EQ(result.out.find(PLAYED_BACK) != std::string::npos, c.played_back) << c.name;
        EXPECT_EQ(test::file_difference(a.path, original.path), "") << c.name;
        Names entries{"GAME.PAC"};
        if (c.record_before) entries.push_back("GAME.PAC.velmora");
        EXPECT_EQ(test::folder_entries(a.dir.path), entries) << c.name;
        if (c.record_before) {
            EXPECT_EQ(test::read_file(a.dir / "GAME.PAC.velmora"), "old") << c.name;
        }
    }

    // A journal of an archive that has since changed its length is not
    // played back into it: it is set aside, and the run goes on.
    Archive a;
    write_save_journal(a.path.string(), 12345, {Stretch{WEAPON_TABLE, Bytes{1, 2, 3}, Bytes{4, 5, 6}}},
                       std::nullopt);
    const auto result = test::run_tool(a.dir.path, "\n");
    EXPECT_EQ(result.err, "error: end of input\n");
    EXPECT_NE(result.out.find("The last save of this archive was interrupted, but the archive has changed since "
                              "(it is " + std::to_string(fs::file_size(a.path)) +
                              " bytes long, and was 12345): it is used as it is now, and the journal of that save "
                              "is kept as GAME.PAC.velmora-journal-unplayed.\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(test::file_difference(a.path, original.path), "");
    EXPECT_EQ(test::folder_entries(a.dir.path), (Names{"GAME.PAC", "GAME.PAC.velmora-journal-unplayed"}));
}

#ifndef _WIN32

// Archives whose names leave no room for the suffixes of their companion
// files: their backup, record and journal get shortened names, and they are
// backed up and re-rolled like any other. (Windows caps a whole path at 260
// characters, so there names this long fit nowhere.)
TEST(OriginalTablesTest, ArchivesWithLongNamesAreBackedUpAndReRolled) {
    const DirectRun direct(every_area("second"));
    Archive original;
    for (const std::size_t length : {245, 250, 255}) {
        const std::string name = std::string(length - 4, 'g') + ".PAC";
        Archive a(name);
        test::Answers first = every_area("first", "1"), second = every_area("second", "1");
        first.path = second.path = name;
        const auto result = test::run_tool(a.dir.path, test::answer_script(first) + test::answer_script(second));
        EXPECT_EQ(result.err, "error: end of input\n") << length;
        const std::string backup = companion_path(name, ".backup");
        EXPECT_LE(backup.size(), 255U) << length;
        EXPECT_EQ(test::file_difference(a.dir / backup, original.path), "") << length;
        EXPECT_EQ(test::file_difference(a.path, direct.archive.path), "") << length;
        Names entries{"VelmoraWii_first.txt", "VelmoraWii_second.txt", name, backup, companion_path(name, ".velmora")};
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(test::folder_entries(a.dir.path), entries) << length;
    }
}

// A console that cannot be written ends the run before anything is saved.
TEST(OriginalTablesTest, AConsoleThatCannotBeWrittenStopsTheRunFirst) {
    for (const std::string target : {"/dev/full", "&-"}) {
        // Node.js opens a closed standard stream on /dev/null before the
        // program starts, which then writes to it like to any other.
        if (target == "&-" && test::tool_is_node_build()) continue;
        Archive a, original;
        test::TempDir io;
        test::write_file(io / "answers", test::answer_script(every_area("first", "1")));
        const std::string redirect = target == "&-" ? ">&-" : "> " + target;
        const std::string command = "cd \"" + a.dir.path.string() + "\" && \"" + test::tool_path() + "\" < \"" +
                                    (io / "answers").string() + "\" " + redirect + " 2> \"" +
                                    (io / "err").string() + "\"";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 1) << target;
        const std::string reason = target == "&-" ? "Bad file descriptor" : "No space left on device";
        EXPECT_EQ(test::read_file(io / "err"), "error: cannot write to the console: " + reason + "\n") << target;
        EXPECT_EQ(test::file_difference(a.path, original.path), "") << target;
        EXPECT_EQ(test::folder_entries(a.dir.path), Names{"GAME.PAC"}) << target;
    }
}

// Two runs at once in one folder, on two archives, each with its log: they
// keep out of each other's way and give what each gives alone.
TEST(OriginalTablesTest, TwoRunsAtOnceInOneFolderGiveWhatEachGivesAlone) {
    const DirectRun first(every_area("first")), second(every_area("second"));
    Archive a;
    archive_maker::make_archive((a.dir / "OTHER.PAC").string(), ARCHIVE_SEED);
    test::TempDir io;
    test::Answers other = every_area("second");
    other.path = "OTHER.PAC";
    test::write_file(io / "one", test::answer_script(every_area("first")));
    test::write_file(io / "two", test::answer_script(other));
    for (int round = 0; round < 5; ++round) {
        const std::string tool = "\"" + test::tool_path() + "\"";
        const std::string command = "cd \"" + a.dir.path.string() + "\" && { " + tool + " < \"" +
                                    (io / "one").string() + "\" >/dev/null 2>&1 & " + tool + " < \"" +
                                    (io / "two").string() + "\" >/dev/null 2>&1 & wait; }";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(test::file_difference(a.path, first.archive.path), "") << round;
        EXPECT_EQ(test::file_difference(a.dir / "OTHER.PAC", second.archive.path), "") << round;
        EXPECT_EQ(test::read_file(a.dir / "VelmoraWii_first.txt"), first.log) << round;
        EXPECT_EQ(test::read_file(a.dir / "VelmoraWii_second.txt"), second.log) << round;
        EXPECT_EQ(test::folder_entries(a.dir.path),
                  (Names{"GAME.PAC", "GAME.PAC.velmora", "OTHER.PAC", "OTHER.PAC.velmora",
                         "VelmoraWii_first.txt", "VelmoraWii_second.txt"}))
            << round;
    }
}

#endif

}  // namespace
