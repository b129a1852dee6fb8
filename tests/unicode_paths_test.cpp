// Folder and file names in any language, seeds with any letters, answers
// holding 0x1A and CR LF, and the decision to keep a console window open: run
// on Linux and, cross-built, on Windows under Wine, where file names are
// UTF-16 and the console is not a byte stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_maker.h"
#include "base/text_codes.h"
#include "pass/log_name.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

constexpr std::uint32_t ARCHIVE_SEED = 9;

std::string utf8_name(const fs::path& path) {
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

Names utf8_entries(const fs::path& folder) {
    Names names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(utf8_name(entry.path()));
    std::sort(names.begin(), names.end());
    return names;
}

// Equipment and prices on, with a backup and a log.
test::Answers equipment_and_prices(const std::string& path, const std::string& seed) {
    test::Answers a;
    a.path = path;
    a.backup = "1";
    a.equip = a.prices = "1";
    a.weapon_variance = a.shield_variance = a.accessory_variance = a.price_variance = "0.5";
    a.seed = seed;
    return a;
}

TEST(UnicodePathsTest, ArchivesInFoldersOfAnyLanguageAndSeedsOfAnyLettersWork) {
    struct Case {
        std::string folder;
        std::string archive;
        std::string seed;
    };
    const Case cases[] = {
        {"Caf\xc3\xa9 Jos\xc3\xa9", "GAME.PAC", "cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e"},
        {"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", "\xd0\x98\xd0\x93\xd0\xa0\xd0\x90.PAC",
         "\xd0\xa1\xd0\xb5\xd0\xbc\xd1\x8f"},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0.PAC",
         "\xe7\xa8\xae\xe5\xad\x90"},
        {"\xf0\x9f\x8e\xb2 dice", "\xf0\x9f\x8e\xae.PAC", "\xf0\x9f\x8e\xb2\xf0\x9f\x90\x89"},
    };
    test::TempDir original;
    archive_maker::make_archive((original / "GAME.PAC").string(), ARCHIVE_SEED);

    for (const Case& c : cases) {
        test::TempDir top;
        const fs::path folder = top.path / test::utf8_path(c.folder);
        fs::create_directory(folder);
        // Made under a plain name, which any file API takes, then renamed.
        const fs::path archive = folder / test::utf8_path(c.archive);
        archive_maker::make_archive((top / "GAME.PAC").string(), ARCHIVE_SEED);
        fs::rename(top / "GAME.PAC", archive);

        const auto result = test::run_tool(folder, test::answer_script(equipment_and_prices(c.archive, c.seed)));
        EXPECT_EQ(result.err, "error: end of input\n") << c.folder;
        const std::string log_name = "VelmoraWii_" + c.seed + ".txt";
        Names expected{c.archive, c.archive + ".backup", c.archive + ".velmora", log_name};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(utf8_entries(folder), expected) << c.folder;
        EXPECT_EQ(test::file_difference(folder / test::utf8_path(c.archive + ".backup"), original / "GAME.PAC"), "")
            << c.folder;

        // The same answers in a plain folder, for the archive and log to compare.
        test::TempDir plain;
        archive_maker::make_archive((plain / "GAME.PAC").string(), ARCHIVE_SEED);
        test::run_tool(plain.path, test::answer_script(equipment_and_prices("", c.seed)));
        EXPECT_EQ(test::file_difference(archive, plain / "GAME.PAC"), "") << c.folder;
        EXPECT_EQ(test::read_log(folder / test::utf8_path(log_name)), test::read_log(plain.path / test::utf8_path(log_name)))
            << c.folder;

        // A re-roll reads the record beside the archive, under its own name.
        const auto again = test::run_tool(folder, test::answer_script(equipment_and_prices(c.archive, c.seed)));
        EXPECT_NE(again.out.find("The archive was randomized before"), std::string::npos) << c.folder;
        EXPECT_EQ(test::file_difference(archive, plain / "GAME.PAC"), "") << c.folder;
    }
}

std::string utf8_of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Folders of any name on the way to the archive, by every route a path
// takes into the tool: typed relative to the working folder, typed whole,
// given on the command line as a file dropped on the tool is, in a settings
// run, and to --restore. Each with a backup, a re-roll and a report, and all
// equal to the same runs on a plain name.
TEST(UnicodePathsTest, ArchivesBehindFoldersOfAnyNameWorkByEveryRoute) {
    std::vector<std::string> folders = {
        "Jos\xc3\xa9",                                             // accented
        "\xd0\xa1\xd0\xbe\xd1\x85\xd1\x80\xd0\xb0\xd0\xbd\xd0\xb5\xd0\xbd\xd0\xb8\xd1\x8f",  // Cyrillic
        "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0",                          // Japanese
        "\xf0\x9f\x8e\xb2 dice",                                      // an emoji
        "My Games",                                                  // a space
    };
#ifndef _WIN32
    // Not UTF-8: a POSIX name is bytes (but Node.js takes names as text).
    if (!test::tool_is_node_build()) folders.push_back("saves \xff\xfe");
#endif
    test::TempDir original;
    archive_maker::make_archive((original / "GAME.PAC").string(), ARCHIVE_SEED);

    // The reference: both passes in a plain folder, on the bare name.
    test::Answers one = equipment_and_prices("", "one"), two = equipment_and_prices("", "two");
    two.backup = "0";
    test::TempDir plain;
    archive_maker::make_archive((plain / "GAME.PAC").string(), ARCHIVE_SEED);
    const auto reference = test::run_tool(plain.path, test::answer_script(one) + test::answer_script(two),
                                          {"--report", "report.html", "--spoiler-json", "spoiler.json",
                                           "--print-settings"});
    ASSERT_EQ(reference.err, "error: end of input\n");
    const std::size_t at = reference.out.find("Settings: ") + 10;
    const std::string settings = reference.out.substr(at, reference.out.find('\n', at) - at);

    enum class Route { typed_relative, typed_whole, typed_in_quotes, dropped, settings_run };
    std::vector<Route> routes = {Route::typed_relative, Route::typed_whole, Route::dropped, Route::settings_run};
#ifdef _WIN32
    routes.push_back(Route::typed_in_quotes);  // as Explorer's "Copy as path" gives it
#endif
    for (const std::string& folder_name : folders) {
        for (const Route route : routes) {
            test::TempDir top;
            const fs::path folder = top.path / test::utf8_path(folder_name);
            fs::create_directory(folder);
            archive_maker::make_archive((top / "GAME.PAC").string(), ARCHIVE_SEED);
            fs::rename(top / "GAME.PAC", folder / "GAME.PAC");
            const std::string relative = utf8_of(test::utf8_path(folder_name) / "GAME.PAC");
            const std::string whole = utf8_of(folder / "GAME.PAC");
            const std::string report = utf8_of(folder / "report.html");
            const std::string spoiler = utf8_of(folder / "spoiler.json");
            const std::string settings_file = utf8_of(folder / "settings.toml");
            const std::string what = folder_name + ", route " + std::to_string(static_cast<int>(route));

            std::string second_out;
            if (route == Route::settings_run) {
                // The first run saves its settings as a file there, which the
                // re-roll reads.
                for (const std::string seed : {"one", "two"}) {
                    std::vector<std::string> arguments{relative, "--seed", seed, "--report", report,
                                                       "--spoiler-json", spoiler};
                    if (seed == "one")
                        arguments.insert(arguments.end(), {"--settings-string", settings, "--backup",
                                                           "--write-settings", settings_file});
                    else
                        arguments.insert(arguments.end(), {"--settings", settings_file});
                    const auto result = test::run_tool(top.path, "", arguments);
                    EXPECT_EQ(result.exit_code, 0) << what << ": " << result.err;
                    second_out = result.out;
                }
            } else {
                test::Answers first = one, second = two;
                const std::string path = route == Route::typed_relative    ? relative
                                         : route == Route::typed_in_quotes ? "\"" + whole + "\""
                                                                           : whole;
                first.path = second.path = path;
                std::string script = test::answer_script(first) + test::answer_script(second);
                std::vector<std::string> arguments{"--report", report, "--spoiler-json", spoiler};
                if (route == Route::dropped) {
                    // The dropped file takes the place of the first path answer.
                    script = script.substr(script.find('\n') + 1);
                    arguments.insert(arguments.begin(), whole);
                }
                const auto result = test::run_tool(top.path, script, arguments);
                EXPECT_EQ(result.err, "error: end of input\n") << what;
                second_out = result.out;
                for (const std::string log : {"VelmoraWii_one.txt", "VelmoraWii_two.txt"})
                    EXPECT_EQ(test::read_log(top / log), test::read_log(plain / log)) << what;
            }
            EXPECT_NE(second_out.find("The archive was randomized before"), std::string::npos) << what;
            EXPECT_EQ(test::file_difference(folder / "GAME.PAC", plain / "GAME.PAC"), "") << what;
            EXPECT_EQ(test::file_difference(folder / "GAME.PAC.backup", original / "GAME.PAC"), "") << what;
            EXPECT_EQ(test::read_file(folder / "report.html"), test::read_file(plain / "report.html")) << what;
            EXPECT_EQ(test::read_file(folder / "spoiler.json"), test::read_file(plain / "spoiler.json")) << what;
            Names entries{"GAME.PAC", "GAME.PAC.backup", "GAME.PAC.velmora", "report.html", "spoiler.json"};
            if (route == Route::settings_run) entries.push_back("settings.toml");
            std::sort(entries.begin(), entries.end());
            EXPECT_EQ(utf8_entries(folder), entries) << what;

            const auto restored = test::run_tool(top.path, "", {relative, "--restore"});
            EXPECT_EQ(restored.exit_code, 0) << what << ": " << restored.err;
            EXPECT_EQ(test::file_difference(folder / "GAME.PAC", original / "GAME.PAC"), "") << what;
        }
    }
}

// Piped answers are bytes: 0x1A is a character of the seed like any other,
// and CR LF ends a line as LF does.
TEST(UnicodePathsTest, PipedAnswersKeepEveryByteAndTakeCrLf) {
    test::TempDir dir;
    test::write_file(dir / "GAME.PAC", "every area off: any file is an archive");
    const std::string seed = "a\x1a" "b";
    const auto result = test::run_tool(dir.path, "\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n" + seed + "\r\n1\r\n");
    EXPECT_EQ(result.err, "error: end of input\n");
#ifdef _WIN32
    const std::string log_name = "VelmoraWii_a_b.txt";  // Windows refuses control bytes in names
#else
    const std::string log_name = "VelmoraWii_" + seed + ".txt";
#endif
    ASSERT_EQ(test::folder_entries(dir.path), (Names{"GAME.PAC", "GAME.PAC.velmora", log_name}));
    EXPECT_NE(test::read_log(dir / log_name).find("# Seed: " + seed + "\n"), std::string::npos);
}

TEST(UnicodePathsTest, LogNamesTakeTheSeedAsUtf8OnWindows) {
    struct Case {
        std::string seed;
        std::string windows_name;  // the bytes of the name's UTF-8 text
        std::string posix_name;
    };
    const Case cases[] = {
        {"Caf\xc3\xa9", "VelmoraWii_Caf\xc3\xa9.txt", "VelmoraWii_Caf\xc3\xa9.txt"},
        {"\xf0\x9f\x8e\xb2", "VelmoraWii_\xf0\x9f\x8e\xb2.txt", "VelmoraWii_\xf0\x9f\x8e\xb2.txt"},
        {"a\x80" "b\xff", "VelmoraWii_a_b_.txt", "VelmoraWii_a\x80" "b\xff.txt"},      // not UTF-8
        {"\xc3", "VelmoraWii__.txt", "VelmoraWii_\xc3.txt"},                            // cut short
        {"\xed\xa0\x80", "VelmoraWii____.txt", "VelmoraWii_\xed\xa0\x80.txt"},          // a surrogate
        {"\xc0\xaf", "VelmoraWii___.txt", "VelmoraWii_\xc0\xaf.txt"},                   // overlong '/'
        {"a/b\\c:d", "VelmoraWii_a_b_c_d.txt", "VelmoraWii_a_b\\c:d.txt"},
    };
    for (const Case& c : cases) {
#ifdef _WIN32
        EXPECT_EQ(log_file_name(c.seed), c.windows_name) << c.seed;
#else
        EXPECT_EQ(log_file_name(c.seed), c.posix_name) << c.seed;
#endif
    }
    EXPECT_EQ(utf8_character_length("\xe6\x97\xa5"), 3U);
    EXPECT_EQ(utf8_character_length("\xf4\x90\x80\x80"), 0U);  // past U+10FFFF
}

// A console window of its own closes when the tool stops: only then does the
// tool wait for Enter. A terminal has its shell on the console too, and piped
// input comes from no window.
TEST(UnicodePathsTest, TheToolWaitsForEnterOnlyInAWindowOfItsOwn) {
    struct Case {
        std::size_t processes;
        bool console_input;
        bool waits;
    };
    const Case cases[] = {
        {1, true, true},    // started from Explorer, or by dropping a file on it
        {2, true, false},   // started in a terminal
        {1, false, false},  // answers piped in
        {0, false, false},  // no console at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::waits_for_enter_at_exit(c.processes, c.console_input), c.waits)
            << c.processes << " " << c.console_input;
}

}  // namespace
