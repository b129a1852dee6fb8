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
#include "files/companions.h"
#include "files/file_format.h"
#include "files/save_journal.h"
#include "game/table_directory.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

constexpr std::uint32_t ARCHIVE_SEED = 5;
const std::string RANDOMIZED_BEFORE =
    "The archive was randomized before; this run starts again from its original tables.\n";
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

// The record as the tool wrote it, with its format version changed and
// each of its two copies sealed again, as a newer release would write it.
std::string with_version(const std::string& record, std::uint32_t version) {
    std::string out;
    for (const std::string& copy : {record.substr(0, record.size() / 2), record.substr(record.size() / 2)}) {
        Bytes bytes(copy.begin(), copy.end() - 16);
        for (int i = 0; i < 4; ++i)
            bytes[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(version >> (8 * i));
        seal(bytes, Seal::checksum);
        out.append(bytes.begin(), bytes.end());
    }
    return out;
}

// A settings run with `seed`, and `more` options.
test::ToolResult settings_run(const Archive& a, const std::string& seed, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments{"GAME.PAC", "--preset", "wild", "--seed", seed, "--no-log"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return test::run_tool(a.dir.path, "", arguments);
}

// `length` bytes of `file` at `at`.
std::string file_bytes(const fs::path& file, std::int64_t at, std::int64_t length) {
    std::ifstream stream(file, std::ios::binary);
    stream.seekg(at);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    stream.read(bytes.data(), length);
    return bytes;
}

// What a save of `target`'s tables over `a`'s archive leaves when it is cut
// short with half of its stretches written: the journal, the new record,
// and the archive part old and part new.
void interrupted_save(const Archive& a, const Archive& target) {
    std::vector<Stretch> stretches;
    std::vector<Bytes> held;  // what the stretches view
    held.reserve(2 * TABLE_DIRECTORY.size());
    for (const TableWindow& table : TABLE_DIRECTORY) {
        const std::string before = file_bytes(a.path, table.offset, table.length);
        const std::string after = file_bytes(target.path, table.offset, table.length);
        if (before == after) continue;
        const Bytes& old_bytes = held.emplace_back(before.begin(), before.end());
        const Bytes& new_bytes = held.emplace_back(after.begin(), after.end());
        stretches.push_back({table.offset, old_bytes, new_bytes});
    }
    ASSERT_GT(stretches.size(), 2U);
    write_save_journal(a.path.string(), static_cast<std::int64_t>(fs::file_size(a.path)), stretches, std::nullopt);
    fs::copy_file(target.dir / "GAME.PAC.velmora", a.dir / "GAME.PAC.velmora");
    std::fstream stream(a.path, std::ios::in | std::ios::out | std::ios::binary);
    for (std::size_t i = 0; i < stretches.size() / 2; ++i) {
        stream.seekp(stretches[i].offset);
        stream.write(reinterpret_cast<const char*>(stretches[i].after.data()),
                     static_cast<std::streamsize>(stretches[i].after.size()));
    }
}

// Over an existing file (MinGW's copy_file refuses to overwrite one).
void replace_with_copy(const fs::path& from, const fs::path& to) {
    fs::remove(to);
    fs::copy_file(from, to);
}

void append_bytes(const fs::path& file, std::size_t count) {
    std::ofstream(file, std::ios::binary | std::ios::app) << std::string(count, '\x7f');
}

// Every way in which the archive's tables stopped being what the record
// knows, or the record stopped being readable, ends with the game's original
// tables still at hand: played back, repaired, or refused with ways on that
// keep the record; --restore then gives the untouched archive.
TEST(OriginalTablesTest, TheOriginalTablesAreNeverLost) {
    Archive original, first, other;
    settings_run(first, "first");
    settings_run(other, "other");
    const std::string refused =
        "error: GAME.PAC's tables differ from the ones this tool recorded in GAME.PAC.velmora (another copy of "
        "the archive, or another program changed them); nothing was changed: --restore puts the recorded "
        "original tables back and keeps the tables it replaces, --adopt-tables takes the tables as they are now "
        "as the original ones and keeps the record\n";
    const std::string adopt = "run with --adopt-tables to take the tables of GAME.PAC as they are as its original "
                              "ones (the record is kept as GAME.PAC.velmora-1)\n";
    struct Case {
        std::string name;
        void (*spoil)(const Archive& a, const Archive& elsewhere);  // `elsewhere`: randomized in another folder
        bool from_original;  // the spoiled archive starts as the untouched one, not as randomized by "first"
        std::vector<std::string> options;
        std::string error;  // "" when the run succeeds
        std::string said;   // a line the run must print
        std::size_t appended = 0;
    };
    const Case cases[] = {
        {"a save cut short, then 4 KiB added to the archive",
         [](const Archive& a, const Archive& elsewhere) {
             interrupted_save(a, elsewhere);
             append_bytes(a.path, 4096);
         },
         true, {}, "", PLAYED_BACK, 4096},
        {"the same with --backup",
         [](const Archive& a, const Archive& elsewhere) {
             interrupted_save(a, elsewhere);
             append_bytes(a.path, 4096);
         },
         true, {"--backup"}, "", PLAYED_BACK, 4096},
        {"a randomized archive copied over it",
         [](const Archive& a, const Archive& elsewhere) {
             replace_with_copy(elsewhere.path, a.path);
         },
         false, {}, refused, ""},
        {"a table byte changed by another program",
         [](const Archive& a, const Archive&) { flip_byte(a.path, MONSTER_TABLE + 100); },
         false, {"--backup"}, refused, ""},
        {"one bit of the record flipped",
         [](const Archive& a, const Archive&) { flip_byte(a.dir / "GAME.PAC.velmora", 100); },
         false, {}, "", "GAME.PAC.velmora was damaged in one of its two copies; it is repaired from the other.\n"},
        {"both copies of the record damaged",
         [](const Archive& a, const Archive&) {
             const auto size = static_cast<std::int64_t>(fs::file_size(a.dir / "GAME.PAC.velmora"));
             flip_byte(a.dir / "GAME.PAC.velmora", 100);
             flip_byte(a.dir / "GAME.PAC.velmora", size / 2 + 100);
         },
         false, {}, "error: GAME.PAC.velmora is damaged; nothing was changed: copy a backup of the original "
         "GAME.PAC over it if you have one, then " + adopt, ""},
        {"a record of a newer format",
         [](const Archive& a, const Archive&) {
             const fs::path record = a.dir / "GAME.PAC.velmora";
             test::write_file(record, with_version(test::read_file(record), 4));
         },
         false, {}, "error: GAME.PAC.velmora was written in format 4, which this version of velmora-randomizer "
         "cannot read; nothing was changed: use the newer version that wrote it, or " + adopt, ""},
    };
    for (const Case& c : cases) {
        Archive a;
        if (!c.from_original) {
            replace_with_copy(first.path, a.path);
            fs::copy_file(first.dir / "GAME.PAC.velmora", a.dir / "GAME.PAC.velmora");
        }
        c.spoil(a, other);
        const std::string& error = c.error;
        const Names entries = test::folder_entries(a.dir.path);
        const std::string record = test::read_file(a.dir / "GAME.PAC.velmora");
        const std::string tables = file_bytes(a.path, LOOT_SPACE_TABLE, ARCHIVE_END_OF_TABLES - LOOT_SPACE_TABLE);

        const auto result = settings_run(a, "second", c.options);
        if (!error.empty()) {
            // Refused: nothing changed, and the record is what it was.
            EXPECT_EQ(result.exit_code, 1) << c.name;
            EXPECT_EQ(result.err, error) << c.name;
            EXPECT_EQ(test::folder_entries(a.dir.path), entries) << c.name;
            EXPECT_EQ(test::read_file(a.dir / "GAME.PAC.velmora"), record) << c.name;
            EXPECT_EQ(file_bytes(a.path, LOOT_SPACE_TABLE, ARCHIVE_END_OF_TABLES - LOOT_SPACE_TABLE), tables)
                << c.name;

            // --adopt-tables takes the tables as they are and keeps the record.
            const auto adopted = settings_run(a, "second", {"--adopt-tables"});
            EXPECT_EQ(adopted.exit_code, 0) << c.name << ": " << adopted.err;
            EXPECT_NE(adopted.out.find("The earlier record of the original tables is kept as GAME.PAC.velmora-1.\n"),
                      std::string::npos)
                << c.name;
            EXPECT_EQ(test::read_file(a.dir / "GAME.PAC.velmora-1"), record) << c.name;
            // The kept record, put back, restores the untouched archive.
            if (c.error == refused) {
                fs::rename(a.dir / "GAME.PAC.velmora-1", a.dir / "GAME.PAC.velmora");
                const auto restored = test::run_tool(a.dir.path, "", {"GAME.PAC", "--restore"});
                EXPECT_EQ(restored.exit_code, 0) << c.name << ": " << restored.err;
                EXPECT_EQ(test::file_difference(a.path, original.path), "") << c.name;
                EXPECT_EQ(test::folder_entries(a.dir.path), (Names{"GAME.PAC", "GAME.PAC.velmora",
                                                                   "GAME.PAC.velmora-1"}))
                    << c.name;
            }
            continue;
        }
        EXPECT_EQ(result.exit_code, 0) << c.name << ": " << result.err;
        EXPECT_NE(result.out.find(c.said), std::string::npos) << c.name << ": " << result.out;
        if (c.options == std::vector<std::string>{"--backup"}) {
            EXPECT_EQ(fs::file_size(a.dir / "GAME.PAC.backup"), fs::file_size(original.path) + c.appended) << c.name;
            EXPECT_EQ(file_bytes(a.dir / "GAME.PAC.backup", 0, static_cast<std::int64_t>(fs::file_size(original.path))),
                      file_bytes(original.path, 0, static_cast<std::int64_t>(fs::file_size(original.path))))
                << c.name;
        }
        const auto restored = test::run_tool(a.dir.path, "", {"GAME.PAC", "--restore"});
        EXPECT_EQ(restored.exit_code, 0) << c.name << ": " << restored.err;
        if (c.appended > 0) fs::resize_file(a.path, fs::file_size(a.path) - c.appended);
        EXPECT_EQ(test::file_difference(a.path, original.path), "") << c.name;
    }

    // --restore over tables the record does not know: they are kept in a
    // record of their own first, from which they can be restored in turn.
    Archive a;
    replace_with_copy(other.path, a.path);
    fs::copy_file(first.dir / "GAME.PAC.velmora", a.dir / "GAME.PAC.velmora");
    const auto restored = test::run_tool(a.dir.path, "", {"GAME.PAC", "--restore"});
    EXPECT_EQ(restored.exit_code, 0) << restored.err;
    EXPECT_NE(restored.out.find("The tables it held are kept as GAME.PAC.velmora-1.\n"), std::string::npos)
        << restored.out;
    EXPECT_EQ(test::file_difference(a.path, original.path), "");
    fs::rename(a.dir / "GAME.PAC.velmora-1", a.dir / "GAME.PAC.velmora");
    EXPECT_EQ(test::run_tool(a.dir.path, "", {"GAME.PAC", "--restore"}).exit_code, 0);
    EXPECT_EQ(test::file_difference(a.path, other.path), "");
}

TEST(OriginalTablesTest, AnUnusableRecordStopsTheRunBeforeAnythingIsWritten) {
    const std::string damaged =
        "error: GAME.PAC.velmora is damaged; nothing was changed: copy a backup of the original GAME.PAC over it "
        "if you have one, then run with --adopt-tables to take the tables of GAME.PAC as they are as its "
        "original ones (the record is kept as GAME.PAC.velmora-1)\n";
    const std::string advice = "; move it away, and start the tool again\n";
    struct Case {
        std::string name;
        void (*spoil)(const fs::path& record);
        std::string error;
    };
    const Case cases[] = {
        {"a byte changed in both copies",
         [](const fs::path& r) {
             flip_byte(r, 100);
             flip_byte(r, static_cast<std::int64_t>(fs::file_size(r) / 2) + 100);
         },
         damaged},
        {"cut short", [](const fs::path& r) { fs::resize_file(r, fs::file_size(r) - 1); }, damaged},
        {"empty", [](const fs::path& r) { test::write_file(r, ""); }, damaged},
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

    // The archive's length proves nothing: another program may add to it
    // without touching the tables. A journal whose stretches hold their old
    // or new bytes is played back whatever the length.
    {
        Archive a;
        const Bytes tables = bytes_at(a.path, WEAPON_TABLE);
        Bytes written = tables;
        written[10] ^= 0x5A;  // as flip_byte below
        write_save_journal(a.path.string(), static_cast<std::int64_t>(fs::file_size(a.path)),
                           {Stretch{WEAPON_TABLE, tables, written}}, std::nullopt);
        flip_byte(a.path, WEAPON_TABLE + 10);
        fs::resize_file(a.path, fs::file_size(a.path) + 4096);
        const auto result = test::run_tool(a.dir.path, "\n");
        EXPECT_EQ(result.err, "error: end of input\n");
        EXPECT_NE(result.out.find(PLAYED_BACK), std::string::npos) << result.out;
        EXPECT_EQ(bytes_at(a.path, WEAPON_TABLE), Bytes(tables.begin(), tables.begin() + 64));
        EXPECT_EQ(test::folder_entries(a.dir.path), Names{"GAME.PAC"});
    }

    // A journal whose stretches hold other bytes is set aside; with no record
    // to tell, that start takes nothing for the original tables, the next does.
    Archive a;
    write_save_journal(a.path.string(), 12345, {Stretch{WEAPON_TABLE, Bytes{1, 2, 3}, Bytes{4, 5, 6}}},
                       std::nullopt);
    const std::string pass = test::answer_script(every_area_off("off"));
    const auto result = test::run_tool(a.dir.path, pass);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.out.find("The last save of this archive was interrupted, but the archive has changed since "
                              "(its tables hold other bytes than that save left): it is used as it is now, and the "
                              "journal of that save is kept as GAME.PAC.velmora-journal-unplayed.\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.err, "error: GAME.PAC has no record of its original tables (GAME.PAC.velmora); the journal of "
                          "its last save was set aside in this start, so its tables are not taken as its original "
                          "ones now: start the tool again to take them as they are\n");
    EXPECT_EQ(test::file_difference(a.path, original.path), "");
    EXPECT_EQ(test::folder_entries(a.dir.path), (Names{"GAME.PAC", "GAME.PAC.velmora-journal-unplayed"}));
    const auto next = test::run_tool(a.dir.path, pass);
    EXPECT_EQ(next.err, "error: end of input\n");
    EXPECT_EQ(test::folder_entries(a.dir.path), (Names{"GAME.PAC", "GAME.PAC.velmora", "GAME.PAC.velmora-journal-unplayed", "VelmoraWii_off.txt"}));
}

// A journal of an earlier format, sealed by SHA-512: format 1, as version 1.6
// wrote it (the old bytes of each stretch, no new ones), or format 2 (old and
// new bytes); with the record before the save.
Bytes earlier_journal(std::uint32_t version, std::int64_t archive_size, const std::vector<Stretch>& stretches,
                      const Bytes& record) {
    Bytes out{'V', 'L', 'M', 'R', 'J', 'N', 'L', 0};
    put_number(out, version, 4);
    put_number(out, static_cast<std::uint64_t>(archive_size), 8);
    put_number(out, stretches.size(), 4);
    for (const Stretch& stretch : stretches) {
        put_number(out, static_cast<std::uint64_t>(stretch.offset), 8);
        put_number(out, stretch.before.size(), 4);
        put_bytes(out, stretch.before);
        if (version == 2) put_bytes(out, stretch.after);
    }
    put_number(out, 1, 1);
    put_number(out, record.size(), 8);
    put_bytes(out, record);
    seal(out, Seal::sha512);
    return out;
}

// The record of format 2, as the versions before the checksum wrote it, of
// `original`'s tables and of `written`'s as the save's: two copies, each
// with the SHA-512 of the written tables and sealed by SHA-512.
std::string format_two_record(const fs::path& original, const fs::path& written) {
    Bytes block{'V', 'L', 'M', 'R', 'R', 'E', 'C', 0};
    put_number(block, 2, 4);
    put_number(block, TABLE_DIRECTORY.size(), 4);
    Bytes written_tables;
    for (const TableWindow& window : TABLE_DIRECTORY) {
        put_number(block, static_cast<std::uint64_t>(window.offset), 8);
        put_number(block, static_cast<std::uint64_t>(window.length), 4);
        put_number(block, 1, 1);
        const std::string bytes = file_bytes(original, window.offset, window.length);
        block.insert(block.end(), bytes.begin(), bytes.end());
        const std::string after = file_bytes(written, window.offset, window.length);
        written_tables.push_back(1);
        written_tables.insert(written_tables.end(), after.begin(), after.end());
    }
    put_bytes(block, digest_of(written_tables));
    seal(block, Seal::sha512);
    const std::string copy(block.begin(), block.end());
    return copy + copy;
}

// A record of format 2 still tells the tables its save wrote: a re-roll
// from it gives what a run on the untouched archive gives, and leaves a
// record of today's format from which --restore puts the original back.
TEST(OriginalTablesTest, ARecordOfTheEarlierFormatIsReRolledFromAndReplaced) {
    Archive original, first, direct;
    settings_run(first, "first");
    settings_run(direct, "second");
    Archive a;
    replace_with_copy(first.path, a.path);
    test::write_file(a.dir / "GAME.PAC.velmora", format_two_record(original.path, first.path));

    const auto reroll = settings_run(a, "second");
    EXPECT_EQ(reroll.exit_code, 0) << reroll.err;
    EXPECT_NE(reroll.out.find(RANDOMIZED_BEFORE), std::string::npos) << reroll.out;
    EXPECT_EQ(test::file_difference(a.path, direct.path), "");
    const std::string record = test::read_file(a.dir / "GAME.PAC.velmora");
    EXPECT_EQ(record, test::read_file(direct.dir / "GAME.PAC.velmora"));
    ASSERT_GT(record.size(), 12U);
    EXPECT_EQ(record[8], 3);

    const auto restore = test::run_tool(a.dir.path, "", {"GAME.PAC", "--restore"});
    EXPECT_EQ(restore.exit_code, 0) << restore.err;
    EXPECT_EQ(test::file_difference(a.path, original.path), "");
}

// A re-roll writes its record over the one there, in place, with the bytes
// a new record would have; a record with a second name (a hard link, as a
// copy of the folder made with links leaves) is replaced by a new file
// instead, so the other name keeps what it held.
TEST(OriginalTablesTest, AReRollsRecordIsWrittenInPlaceUnlessItHasAnotherName) {
    Archive direct, in_place, linked;
    settings_run(direct, "second");
    settings_run(in_place, "first");
    settings_run(linked, "first");
    const fs::path record = in_place.dir / "GAME.PAC.velmora", linked_record = linked.dir / "GAME.PAC.velmora";
    const fs::path other_name = linked.dir / "OTHER.PAC.velmora";
    fs::create_hard_link(linked_record, other_name);
    const std::string first_record = test::read_file(linked_record);
#ifndef _WIN32
    struct stat before {};
    ASSERT_EQ(::stat(record.c_str(), &before), 0);
#endif

    for (const Archive* a : {&in_place, &linked}) {
        const auto reroll = settings_run(*a, "second");
        EXPECT_EQ(reroll.exit_code, 0) << reroll.err;
        EXPECT_EQ(test::file_difference(a->path, direct.path), "");
        EXPECT_EQ(test::read_file(a->dir / "GAME.PAC.velmora"), test::read_file(direct.dir / "GAME.PAC.velmora"));
    }
    EXPECT_EQ(test::read_file(other_name), first_record);
    EXPECT_EQ(fs::hard_link_count(linked_record), 1U);
#ifndef _WIN32
    struct stat after {};
    ASSERT_EQ(::stat(record.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the record was replaced, not written in place";
#endif
    EXPECT_EQ(test::folder_entries(in_place.dir.path), (Names{"GAME.PAC", "GAME.PAC.velmora"}));
}

// A journal of an earlier format is played back as it was: one of format 1,
// which cannot tell what its save left from a copy put back since, only when
// the tables it gives are the ones its record says were written; one of
// format 2 only onto what its save left. Otherwise it is set aside, leaving
// no mix.
TEST(OriginalTablesTest, AJournalOfAnEarlierFormatIsPlayedBackOnlyOntoWhatItsSaveLeft) {
    Archive original, first, second;
    settings_run(first, "first");
    settings_run(second, "second");
    const std::string record = test::read_file(first.dir / "GAME.PAC.velmora");
    // A re-roll from "first" to "second" cut short after its first stretch.
    const std::int64_t length = TABLE_DIRECTORY[0].length;
    const std::string before = file_bytes(first.path, WEAPON_TABLE, length);
    const std::string after = file_bytes(second.path, WEAPON_TABLE, length);
    ASSERT_NE(before, after);
    for (const std::uint32_t version : {1u, 2u}) {
        const Bytes journal = earlier_journal(
            version, static_cast<std::int64_t>(fs::file_size(first.path)),
            {Stretch{WEAPON_TABLE, Bytes(before.begin(), before.end()), Bytes(after.begin(), after.end())}},
            Bytes(record.begin(), record.end()));
        // Onto a copy of the original put back with these new bytes, only format 1 has a doubt.
        for (const bool copy_put_back : version == 1 ? std::vector{false, true} : std::vector{false}) {
            Archive a;
            replace_with_copy(copy_put_back ? original.path : first.path, a.path);
            fs::copy_file(second.dir / "GAME.PAC.velmora", a.dir / "GAME.PAC.velmora");
            std::fstream(a.path, std::ios::in | std::ios::out | std::ios::binary).seekp(WEAPON_TABLE) << after;
            test::write_file(a.dir / "GAME.PAC.velmora-journal", std::string(journal.begin(), journal.end()));

            const auto result = test::run_tool(a.dir.path, "", {"GAME.PAC", "--restore"});
            EXPECT_EQ(result.exit_code, 0) << version << copy_put_back << ": " << result.err;
            EXPECT_EQ(result.out.find(PLAYED_BACK) != std::string::npos, !copy_put_back) << result.out;
            EXPECT_EQ(fs::exists(a.dir / "GAME.PAC.velmora-journal-unplayed"), copy_put_back);
            EXPECT_EQ(test::file_difference(a.path, original.path), "") << version << copy_put_back;
        }
    }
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
// A journal set aside beside an archive whose name leaves no room for the
// numbered set-aside names gets a shortened one, as the record does; the
// start neither fails on nor loops over names that cannot be made.
TEST(OriginalTablesTest, NumberedSetAsideNamesOfLongArchiveNamesAreShortened) {
    const std::string name = std::string(236, 'g') + ".PAC";
    Archive a(name);
    test::write_file(a.dir / companion_path(name, ".velmora-journal-unplayed"), "set aside before");
    write_save_journal(a.path.string(), 12345, {Stretch{WEAPON_TABLE, Bytes{1, 2, 3}, Bytes{4, 5, 6}}},
                       std::nullopt);
    const auto result = test::run_tool(a.dir.path, "", {name, "--restore"});
    EXPECT_EQ(result.exit_code, 1);
    const std::string numbered = companion_path(name, ".velmora-journal-unplayed-2");
    EXPECT_LE(numbered.size(), 255U);
    EXPECT_NE(result.out.find("the journal of that save is kept as " + numbered + "."), std::string::npos)
        << result.out;
    EXPECT_TRUE(fs::exists(a.dir / numbered));
    EXPECT_FALSE(fs::exists(a.dir / companion_path(name, ".velmora-journal")));
}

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
