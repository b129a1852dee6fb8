/*
 * Tests the argument parser directly, without starting the tool. Lists of arguments go into
 * parse_command_line, which either returns a CommandLine or throws a UsageError. A valid result is
 * flattened by describe into one line of text, so a table row checks the fields and the run mode
 * together, and a field set by mistake shows up as extra text. Rejected lines are compared by
 * their exact message. Further tests cover the priority of help and version, the help text against
 * the list of presets, and the overload that takes argc and argv.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/command_line.h"
#include "settings/presets.h"

namespace {

// A parsed line in a few words, so that a table of cases shows every field.
std::string describe(const CommandLine& line) {
    // The order of the text is fixed here and does not follow the arguments: "--settings s.toml A"
    // still gives the archive first. Each part ends with a space, and the mode closes the line, so
    // the expected strings must keep this order when a field is added.
    std::string text;
    const auto value = [&text](const char* name, const std::optional<std::string>& given) {
        // Tests whether the option was given, not whether it has text: "--seed=" shows as seed=[],
        // while a line without a seed shows nothing.
        if (given) text += std::string(name) + "=[" + *given + "] ";
    };
    const auto flag = [&text](const char* name, bool given) {
        if (given) text += std::string(name) + " ";
    };
    value("archive", line.archive);
    value("settings", line.settings_file);
    value("settings-string", line.settings_string);
    value("preset", line.preset);
    value("seed", line.seed);
    flag("backup", line.backup);
    flag("no-log", line.no_log);
    value("write-settings", line.write_settings);
    flag("print-settings", line.print_settings);
    flag("dry-run", line.dry_run);
    flag("restore", line.restore);
    flag("check", line.check);
    value("report", line.report);
    value("spoiler-json", line.spoiler_json);
    flag("help", line.help);
    flag("version", line.version);
    switch (line.mode()) {
        case RunMode::Dialogue: return text + "(dialogue)";
        case RunMode::Settings: return text + "(settings)";
        case RunMode::Restore: return text + "(restore)";
        case RunMode::Check: return text + "(check)";
    }
    // Reached just when mode() returns a value without a case above. The text then lacks its
    // closing mode, and the comparison with the table fails.
    return text;
}

TEST(CommandLineTest, ValidLinesParseToTheirFields) {
    struct Case {
        std::vector<std::string> args;
        std::string parsed;
    };
    // The mode follows from the fields: a settings file, a settings string or a preset gives the
    // settings mode, while --write-settings and --dry-run alone stay in the dialogue. In "--seed
    // -- A" the "--" is taken as the seed's value, so it does not end the options, and A becomes
    // the archive in the ordinary way.
    const Case cases[] = {
        {{}, "(dialogue)"},
        {{"GAME.PAC"}, "archive=[GAME.PAC] (dialogue)"},
        {{"C:\\Games\\Velmora\\GAME.PAC"}, "archive=[C:\\Games\\Velmora\\GAME.PAC] (dialogue)"},
        {{"--print-settings", "--write-settings", "mine.toml", "GAME.PAC"},
         "archive=[GAME.PAC] write-settings=[mine.toml] print-settings (dialogue)"},
        {{"--dry-run", "--report", "r.html", "--spoiler-json", "s.json"},
         "dry-run report=[r.html] spoiler-json=[s.json] (dialogue)"},
        {{"GAME.PAC", "--settings-string", "v1-AAA", "--seed", "race42"},
         "archive=[GAME.PAC] settings-string=[v1-AAA] seed=[race42] (settings)"},
        {{"--settings=my settings.toml", "--seed=", "--backup", "--no-log"},
         "settings=[my settings.toml] seed=[] backup no-log (settings)"},
        {{"--settings", "s.toml", "--seed", ""}, "settings=[s.toml] seed=[] (settings)"},
        {{"GAME.PAC", "--preset", "wild", "--seed", "x", "--backup"},
         "archive=[GAME.PAC] preset=[wild] seed=[x] backup (settings)"},
        {{"--preset=shops-and-drops"}, "preset=[shops-and-drops] (settings)"},
        // A value is the next argument, whatever it looks like.
        {{"--settings", "s.toml", "--seed", "-1"}, "settings=[s.toml] seed=[-1] (settings)"},
        {{"--settings", "s.toml", "--seed", "--backup"}, "settings=[s.toml] seed=[--backup] (settings)"},
        {{"--settings", "s.toml", "--seed", "--", "A"}, "archive=[A] settings=[s.toml] seed=[--] (settings)"},
        {{"--settings", "s.toml", "--seed=", "A"}, "archive=[A] settings=[s.toml] seed=[] (settings)"},
        {{"--settings-string", "v1-AAA", "--seed=a=b", "--dry-run", "--print-settings", "--write-settings", "w.toml",
          "--report", "r.html", "--spoiler-json", "s.json", "G.PAC"},
         "archive=[G.PAC] settings-string=[v1-AAA] seed=[a=b] write-settings=[w.toml] print-settings dry-run "
         "report=[r.html] spoiler-json=[s.json] (settings)"},
        {{"GAME.PAC", "--restore"}, "archive=[GAME.PAC] restore (restore)"},
        {{"--restore"}, "restore (restore)"},
        {{"GAME.PAC", "--check"}, "archive=[GAME.PAC] check (check)"},
        {{"--check"}, "check (check)"},
        // After "--" every argument is the archive.
        {{"--", "--restore"}, "archive=[--restore] (dialogue)"},
        {{"--", "-"}, "archive=[-] (dialogue)"},
        {{"-"}, "archive=[-] (dialogue)"},
        {{"--dry-run", "--", "--"}, "archive=[--] dry-run (dialogue)"},
    };
    for (const Case& c : cases) {
        // Catching the error here names the line that was wrongly refused and lets the remaining
        // rows run; uncaught, it would end the whole test.
        try {
            EXPECT_EQ(describe(parse_command_line(c.args)), c.parsed) << testing::PrintToString(c.args);
        } catch (const UsageError& error) {
            ADD_FAILURE() << testing::PrintToString(c.args) << ": " << error.message;
        }
    }
}

TEST(CommandLineTest, UsageErrorsAreOneClearLine) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Several rows fix details that are easy to break. Names must match in full and in case, so
    // --see and --Seed are unknown, and "--frob=--seed" is reported without its value. A clash is
    // worded in a fixed order: "--preset wild --settings-string v1-AAA" names the string first,
    // although the preset came first. The short -h counts as --help when looking for repeats. The
    // escape character in "B\x1b" is printed as \x1B, so the message stays on one readable line.
    const Case cases[] = {
        {{"--frob"}, "unknown option --frob"},
        {{"GAME.PAC", "--frob", "3"}, "unknown option --frob"},
        {{"-x"}, "unknown option -x"},
        {{"--frob=--seed"}, "unknown option --frob"},
        {{"--Seed", "x"}, "unknown option --Seed"},
        {{"--see", "x"}, "unknown option --see"},
        {{"--archive", "GAME.PAC"}, "unknown option --archive"},
        {{"A", "/restore"}, "two archives given: A and /restore"},
        {{"--settings"}, "--settings needs a value"},
        {{"--settings-string"}, "--settings-string needs a value"},
        {{"--settings", "s.toml", "--seed"}, "--seed needs a value"},
        {{"--write-settings"}, "--write-settings needs a value"},
        {{"--report"}, "--report needs a value"},
        {{"--spoiler-json"}, "--spoiler-json needs a value"},
        {{"A.PAC", "B.PAC"}, "two archives given: A.PAC and B.PAC"},
        {{"A", "--dry-run", "B", "C"}, "3 archives given: A, B and C"},
        {{"A", "--", "B\x1b"}, "two archives given: A and B\\x1B"},
        {{""}, "the archive's name is empty"},
        {{"--settings", "s.toml", "--settings-string", "v1-AAA"},
         "--settings and --settings-string cannot be used together"},
        {{"--preset", "wild", "--settings-string", "v1-AAA"},
         "--settings-string and --preset cannot be used together"},
        {{"--settings", "s.toml", "--preset", "gentle"}, "--settings and --preset cannot be used together"},
        {{"--preset", "Gentle"}, "unknown preset \"Gentle\"; the presets are gentle, wild and shops-and-drops"},
        {{"--preset"}, "--preset needs a value"},
        {{"--restore", "--preset", "wild"}, "--restore cannot be used with --preset"},
        {{"--seed", "race42"}, "--seed needs --settings, --settings-string or --preset"},
        {{"--backup"}, "--backup needs --settings, --settings-string or --preset"},
        {{"GAME.PAC", "--no-log"}, "--no-log needs --settings, --settings-string or --preset"},
        {{"--restore", "--settings", "s.toml"}, "--restore cannot be used with --settings"},
        {{"--restore", "--settings-string", "v1-AAA"}, "--restore cannot be used with --settings-string"},
        {{"--restore", "--seed", "x"}, "--restore cannot be used with --seed"},
        {{"--restore", "--dry-run"}, "--restore cannot be used with --dry-run"},
        {{"--write-settings", "w.toml", "--restore"}, "--restore cannot be used with --write-settings"},
        {{"--restore", "--print-settings"}, "--restore cannot be used with --print-settings"},
        {{"--restore", "--report", "r.html"}, "--restore cannot be used with --report"},
        {{"--restore", "--spoiler-json", "s.json"}, "--restore cannot be used with --spoiler-json"},
        {{"--restore", "--backup"}, "--restore cannot be used with --backup"},
        {{"--check", "--restore"}, "--restore cannot be used with --check"},
        {{"--check", "--settings-string", "v1-AAA"}, "--check cannot be used with --settings-string"},
        {{"--check", "--seed", "x"}, "--check cannot be used with --seed"},
        {{"--dry-run", "--check"}, "--check cannot be used with --dry-run"},
        {{"--check", "--print-settings"}, "--check cannot be used with --print-settings"},
        {{"--check", "--report", "r.html"}, "--check cannot be used with --report"},
        {{"--check", "--check"}, "--check given more than once"},
        {{"--settings", "a.toml", "--settings", "b.toml"}, "--settings given more than once"},
        {{"--settings", "a.toml", "--seed", "a", "--seed=b"}, "--seed given more than once"},
        {{"--dry-run", "--dry-run"}, "--dry-run given more than once"},
        {{"-h", "--help"}, "--help given more than once"},
        {{"--dry-run=0"}, "--dry-run takes no value"},
        {{"--settings", "s.toml", "--backup=yes"}, "--backup takes no value"},
    };
    for (const Case& c : cases) {
        try {
            const CommandLine line = parse_command_line(c.args);
            // Parsing without an error is the failure here, and the description shows what the
            // parser made of the line.
            ADD_FAILURE() << testing::PrintToString(c.args) << " parsed to " << describe(line);
        } catch (const UsageError& error) {
            EXPECT_EQ(error.message, c.message) << testing::PrintToString(c.args);
        }
    }
}

// Asking for help or the version lifts the checks on how options combine: --restore with --seed
// and two archives would be refused otherwise, and so would a seed without settings. Unknown
// options and missing values are still refused, even after --help, so parsing must not stop at it.
// Short flags may be joined, as in -hV.
TEST(CommandLineTest, HelpAndVersionWinOverEverythingButBadSyntax) {
    struct Case {
        std::vector<std::string> args;
        bool help, version;
    };
    const Case cases[] = {
        {{"--help"}, true, false},
        {{"-h"}, true, false},
        {{"--version"}, false, true},
        {{"-V"}, false, true},
        {{"-hV"}, true, true},
        {{"--restore", "--seed", "x", "A", "B", "--help"}, true, false},
        {{"--seed", "x", "-V"}, false, true},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse_command_line(c.args);
        EXPECT_EQ(line.help, c.help) << testing::PrintToString(c.args);
        EXPECT_EQ(line.version, c.version) << testing::PrintToString(c.args);
    }
    EXPECT_THROW(parse_command_line(std::vector<std::string>{"--help", "--frob"}), UsageError);
    EXPECT_THROW(parse_command_line(std::vector<std::string>{"--help", "--seed"}), UsageError);
}

TEST(CommandLineTest, HelpNamesEveryOptionAndTheVersionIsTheBanners) {
    const std::string help = usage_text();
    for (const char* option :
         {"--settings FILE", "--settings-string TEXT", "--preset NAME", "--seed TEXT", "--backup", "--no-log",
          "--write-settings FILE", "--print-settings", "--dry-run", "--restore", "--check", "--report FILE.html",
          "--spoiler-json FILE", "-h, --help", "-V, --version",
          "velmora-randomizer GAME.PAC --settings-string v1-", "--seed race42", "drop GAME.PAC"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // Runs over the real list, so a new preset must appear in the help with its name indented by
    // two spaces and its description on the next line by six.
    for (const Preset& preset : presets())
        EXPECT_NE(help.find("  " + preset.name + "\n      " + preset.description + "\n"), std::string::npos)
            << preset.name;
    // A second call must give the same text, so building it may not depend on anything the first
    // call left behind.
    EXPECT_EQ(usage_text(), help);
    EXPECT_EQ(version_text(), "velmora-randomizer 1.6");
}

TEST(CommandLineTest, ArgcArgvSkipsTheProgramName) {
    std::string program = "velmora-randomizer";
    std::string archive = "GAME.PAC";
    std::string restore = "--restore";
    // The strings stay alive for the whole test because argv just points into them. In the second
    // call below the count is 1 while argv still holds more entries, so the parser must go by the
    // count and not read on to the null pointer.
    char* argv[] = {program.data(), archive.data(), restore.data(), nullptr};
    EXPECT_EQ(describe(parse_command_line(3, argv)), "archive=[GAME.PAC] restore (restore)");
    EXPECT_EQ(describe(parse_command_line(1, argv)), "(dialogue)");
}

}  // namespace
