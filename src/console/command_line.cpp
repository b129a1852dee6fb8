/*
 * Turns the program's arguments into one CommandLine or throws UsageError with a one-line reason,
 * and holds the help text. Empty values are first spelled out for CLI11, which then does the
 * parsing; leftovers and repeats are refused, the values are copied into the CommandLine, and
 * check_combination judges which options go together. Two tables tie the options' names to the
 * members they fill, and the parsing steps loop over them. `given` lists the options that were
 * present and serves the last checks.
 */
#include "console/command_line.h"

#include <algorithm>
#include <iterator>

#include <CLI/CLI.hpp>

#include "base/fatal.h"
#include "platform/platform.h"
#include "report/riivolution.h"
#include "run/version.h"
#include "settings/presets.h"

namespace {

// A row is all the parser needs for an option with a value: adding the option, spelling out its
// empty value, reporting a missing one and storing it all loop over the table of rows.
struct ValueOption {
    const char* name;
    std::optional<std::string> CommandLine::*field;
};

struct FlagOption {
    const char* names;  // as CLI11 takes them: "-h,--help"
    const char* name;   // as messages show it
    bool CommandLine::*field;
};

// The order of the rows is the order of `given`, and so of the names in a refusal: "--preset
// gentle --settings my.toml" is answered with "--settings and --preset cannot be used together".
constexpr ValueOption VALUE_OPTIONS[] = {
    {"--settings", &CommandLine::settings_file},
    {"--settings-string", &CommandLine::settings_string},
    {"--preset", &CommandLine::preset},
    {"--seed", &CommandLine::seed},
    {"--write-settings", &CommandLine::write_settings},
    {"--report", &CommandLine::report},
    {"--spoiler-json", &CommandLine::spoiler_json},
    {"--riivolution", &CommandLine::riivolution},
    {"--game-id", &CommandLine::game_id},
    {"--disc-path", &CommandLine::disc_path},
    {"--disc-image", &CommandLine::disc_image},
};

constexpr FlagOption FLAG_OPTIONS[] = {
    {"--backup", "--backup", &CommandLine::backup},
    {"--no-log", "--no-log", &CommandLine::no_log},
    {"--print-settings", "--print-settings", &CommandLine::print_settings},
    {"--dry-run", "--dry-run", &CommandLine::dry_run},
    {"--restore", "--restore", &CommandLine::restore},
    {"--check", "--check", &CommandLine::check},
    {"--adopt-tables", "--adopt-tables", &CommandLine::adopt_tables},
    {"-h,--help", "--help", &CommandLine::help},
    {"-V,--version", "--version", &CommandLine::version},
};

// Wrong usage has a type of its own, apart from FatalError, which ends in status 1: the help text
// promises status 2 for it.
[[noreturn]] void refuse(std::string message) { throw UsageError{std::move(message)}; }

// CLI11 names the option first in its message about a missing value:
// "--seed: 1 required TEXT missing".
[[noreturn]] void refuse_missing_value(const CLI::ArgumentMismatch& error) {
    const std::string_view message = error.what();
    for (const ValueOption& option : VALUE_OPTIONS) {
        // The colon ends the name, so "--settings" does not match a message about
        // "--settings-string".
        const std::string prefix = std::string(option.name) + ":";
        if (message.substr(0, prefix.size()) == prefix)
            refuse(std::string(option.name) + " needs a value");
    }
    refuse(std::string(message));
}

// CLI11 2.1 reads "--seed=" as "--seed" without its value and takes the next
// argument instead; written out as "--seed" "" it means the empty text asked
// for, the time seed.
std::vector<std::string> spell_out_empty_values(const std::vector<std::string>& args) {
    std::vector<std::string> apart;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // What follows "--" is copied untouched, as an archive may be named like an option, even
        // "--seed=".
        if (arg == "--") {
            apart.insert(apart.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        apart.push_back(arg);
        // An option with text after "=", such as "--seed=race42", matches neither form and goes to
        // CLI11 as it is.
        const auto option = std::find_if(std::begin(VALUE_OPTIONS), std::end(VALUE_OPTIONS),
                                         [&arg](const ValueOption& o) {
                                             return arg == o.name || arg == std::string(o.name) + "=";
                                         });
        if (option == std::end(VALUE_OPTIONS)) continue;
        // The value is copied without being looked at, and ++i keeps the loop from taking it for
        // an option on its next turn.
        if (arg == option->name) {
            // Its value, even "--", is no option nor the end of the options.
            if (i + 1 < args.size()) apart.push_back(args[++i]);
        } else {
            // The argument just pushed loses its "=", and an empty one follows: "--seed="
            // "GAME.PAC" becomes "--seed" "" "GAME.PAC".
            apart.back() = option->name;
            apart.emplace_back();
        }
    }
    return apart;
}

// Three names give "3 archives given: a, b and c": the last one is joined by "and", the ones
// between by a comma.
std::string archives_given(const std::vector<std::string>& archives) {
    std::string text = archives.size() == 2 ? "two" : std::to_string(archives.size());
    text += " archives given: ";
    for (std::size_t i = 0; i < archives.size(); ++i) {
        if (i > 0) text += i + 1 == archives.size() ? " and " : ", ";
        text += shown_name(archives[i]);
    }
    return text;
}

// A patch run is a settings run that writes the patch instead of the
// archive: nothing of a save goes with it, and its own options need it.
void check_patch_options(const CommandLine& line, const std::vector<std::string>& given) {
    const auto is_given = [&given](const char* name) {
        return std::find(given.begin(), given.end(), name) != given.end();
    };
    // The companions of --riivolution mean nothing alone, so one of them given without it is
    // refused, and no further check applies.
    if (!line.riivolution) {
        for (const char* name : {"--game-id", "--disc-path", "--disc-image"})
            if (is_given(name)) refuse(std::string(name) + " needs --riivolution");
        return;
    }
    for (const char* name : {"--backup", "--dry-run"})
        if (is_given(name)) refuse(std::string("--riivolution cannot be used with ") + name);
    // --restore and --check were refused beside any other option before this call, so the mode
    // here is Dialogue or Settings.
    if (line.mode() == RunMode::Dialogue) refuse("--riivolution needs --settings, --settings-string or --preset");
    if (line.riivolution->empty()) refuse("--riivolution needs a folder's name");
    if (!line.game_id) refuse("--riivolution needs --game-id, the disc's game id as Dolphin shows it");
    // The two problem functions answer with a text that ends the message; an empty one means the
    // value is accepted.
    if (const std::string problem = game_id_problem(*line.game_id); !problem.empty())
        refuse("--game-id " + shown_name(*line.game_id) + " " + problem);
    if (line.disc_path)
        if (const std::string problem = disc_path_problem(*line.disc_path); !problem.empty())
            refuse("--disc-path " + shown_name(*line.disc_path) + " " + problem);
    if (line.disc_image && line.disc_image->empty()) refuse("--disc-image needs a file's name");
}

// Which options go with which: the settings options need settings, and
// --restore and --check take nothing but the archive.
void check_combination(const CommandLine& line, const std::vector<std::string>& given) {
    // The archive is not in `given`, so it passes. With both options present the first turn of the
    // loop answers: "--restore cannot be used with --check".
    for (const std::string alone : {"--restore", "--check"}) {
        if (std::find(given.begin(), given.end(), alone) == given.end()) continue;
        for (const std::string& name : given)
            if (name != alone) refuse(alone + " cannot be used with " + name);
    }
    // One source of settings: a file, a string or a preset.
    std::vector<std::string> sources;
    for (const std::string& name : given)
        if (name == "--settings" || name == "--settings-string" || name == "--preset") sources.push_back(name);
    if (sources.size() > 1) refuse(sources[0] + " and " + sources[1] + " cannot be used together");
    // No source of settings leaves the questions, which these three options cannot go with;
    // options such as --report are left alone, as they serve both kinds of run.
    if (line.mode() == RunMode::Dialogue) {
        for (const std::string& name : given)
            if (name == "--seed" || name == "--backup" || name == "--no-log")
                refuse(name + " needs --settings, --settings-string or --preset");
    }
    if (line.preset) preset_settings(*line.preset);  // an unknown name is refused here
    check_patch_options(line, given);
}

}  // namespace

// The first match wins, so --restore and --check come before any source of settings. A source
// counts as soon as it was given, even with an empty value, since the optional is tested and not
// its text.
RunMode CommandLine::mode() const {
    if (restore) return RunMode::Restore;
    if (check) return RunMode::Check;
    if (settings_file || settings_string || preset) return RunMode::Settings;
    return RunMode::Dialogue;
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
    // The dialogue's start: nothing to parse, and building the parser costs
    // a run more than its dialogue's prompts.
    if (args.empty()) return CommandLine{};
    CLI::App app{"velmora-randomizer"};
    // Taking CLI11's own help flag away also frees -h and --help, which FLAG_OPTIONS adds below; a
    // name added twice makes CLI11 throw.
    app.set_help_flag();  // help is printed by the entry, from usage_text()
    app.allow_extras();   // unknown options are refused below, in one line
    // The same command line on every platform: on Windows, "/restore" is a
    // file's name, not an option.
    app.allow_windows_style_options(false);

    // Every option may be given several times as far as CLI11 is concerned,
    // so that "given more than once" can be told apart here.
    std::vector<std::string> archives;
    // Positional arguments all gather here, so that a second archive reaches the message of
    // archives_given.
    app.add_option("archive", archives);
    // CLI11 keeps references to these strings and writes to them in parse, so they must live until
    // then. They stand apart from the CommandLine because an empty string here may mean either an
    // empty value or no option; the option's count tells which.
    std::string values[std::size(VALUE_OPTIONS)];
    CLI::Option* value_options[std::size(VALUE_OPTIONS)];
    // TakeLast makes CLI11 accept a repeated option, while count() still reports how often it
    // came.
    for (std::size_t i = 0; i < std::size(VALUE_OPTIONS); ++i)
        value_options[i] = app.add_option(VALUE_OPTIONS[i].name, values[i])
                               ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    CLI::Option* flag_options[std::size(FLAG_OPTIONS)];
    for (std::size_t i = 0; i < std::size(FLAG_OPTIONS); ++i)
        flag_options[i] = app.add_flag(FLAG_OPTIONS[i].names)
                              ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    // CLI11 takes the arguments last first.
    const std::vector<std::string> spelled_out = spell_out_empty_values(args);
    std::vector<std::string> reversed(spelled_out.rbegin(), spelled_out.rend());
    try {
        // ArgumentMismatch derives from ParseError, so its handler must come first or it would not
        // be reached. Both handlers throw UsageError, so a caller sees one kind of error for a bad
        // command line.
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& error) {
        refuse_missing_value(error);
    } catch (const CLI::ParseError& error) {
        refuse(error.what());
    }

    // CLI11 leaves the "--" that ends the options among the extras; an
    // unknown "--name=value" is named without its value.
    for (const std::string& extra : app.remaining()) {
        if (extra == "--") continue;
        // rfind from position 0 tests whether the text starts with "--": "--sped=race42" is shown
        // as "--sped", while "-x=1" keeps its whole text, as npos cuts nothing.
        const std::size_t equals = extra.rfind("--", 0) == 0 ? extra.find('=') : std::string::npos;
        refuse("unknown option " + shown_name(extra.substr(0, equals)));
    }

    CommandLine line;
    std::vector<std::string> given;  // the options given, in the order of the tables above
    for (std::size_t i = 0; i < std::size(VALUE_OPTIONS); ++i) {
        // The count decides, not the text: "--seed=" has count 1 and stores an empty string, while
        // no --seed has count 0 and leaves the member as it was.
        const std::size_t count = value_options[i]->count();
        if (count > 1) refuse(std::string(VALUE_OPTIONS[i].name) + " given more than once");
        if (count == 1) {
            line.*VALUE_OPTIONS[i].field = values[i];
            given.emplace_back(VALUE_OPTIONS[i].name);
        }
    }
    for (std::size_t i = 0; i < std::size(FLAG_OPTIONS); ++i) {
        // CLI11 records "true" for a bare flag, so any other result shows that a value came with
        // it.
        const std::size_t count = flag_options[i]->count();
        if (count > 1) refuse(std::string(FLAG_OPTIONS[i].name) + " given more than once");
        // "--backup=0" must not make a backup: a flag takes no value at all.
        for (const std::string& result : flag_options[i]->results())
            if (result != "true") refuse(std::string(FLAG_OPTIONS[i].name) + " takes no value");
        if (count == 1) {
            line.*FLAG_OPTIONS[i].field = true;
            given.emplace_back(FLAG_OPTIONS[i].name);
        }
    }
    // Help and version are answered even beside options that do not go together, or several
    // archives. Unknown and repeated options were refused above, and line.archive is not yet
    // filled in.
    if (line.help || line.version) return line;

    if (archives.size() > 1) refuse(archives_given(archives));
    if (archives.size() == 1) line.archive = archives.front();
    // Paths pasted in double quotes on Windows, where no name holds one.
    for (std::optional<std::string>* path :
         {&line.archive, &line.settings_file, &line.write_settings, &line.report, &line.spoiler_json,
          &line.riivolution, &line.disc_image})
        if (*path) **path = platform::without_surrounding_quotes(**path);
    // An empty name would reach no file; GAME.PAC is what leaving it out means.
    if (line.archive && line.archive->empty()) refuse("the archive's name is empty");
    // Runs after the quotes are gone, so its tests for empty names see the names as they will be
    // used.
    check_combination(line, given);
    return line;
}

CommandLine parse_command_line(int argc, char** argv) {
    std::vector<std::string> args;
    // argv[0] is the program's own name and is left out; with nothing after it the list is empty,
    // and the parser is not even built.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parse_command_line(args);
}

std::string version_text() { return "velmora-randomizer " + std::string(TOOL_VERSION); }

std::string usage_text() {
    std::string preset_lines;
    // The preset list is made from presets(), but the options below are written out by hand, so a
    // new row in the tables needs its own lines here.
    for (const Preset& preset : presets())
        preset_lines += "  " + preset.name + "\n      " + preset.description + "\n";
    std::string text = R"(Usage: velmora-randomizer [ARCHIVE] [OPTIONS]

Randomizes the item, spell, class, monster, shop and drop tables inside
Velmora's GAME.PAC, in place. Without options it asks its questions, pass
after pass. ARCHIVE is the archive's path; left out, the dialogue asks for it
and a settings run uses GAME.PAC in the current folder.

One run from settings, without questions:
  --settings FILE          take the settings from a settings file (TOML)
  --settings-string TEXT   take the settings from a settings string (v1-...)
  --preset NAME            take the settings of a preset (see below)
  --seed TEXT              the seed; left out or empty, the current time
  --backup                 back the archive up before randomizing it
  --no-log                 do not save the change log

With the questions or with settings:
  --write-settings FILE    save the run's settings as a settings file
  --print-settings         end each run by printing its settings string
                           ("Settings: ..."), its seed ("Seed: ...") and the
                           check code of the tables it wrote ("Check: ...")
  --dry-run                randomize in memory only: write the change log
                           and the report, leave the archive as it is
  --report FILE.html       write a report of the run's changes
  --spoiler-json FILE      write the run's changes as JSON

A patch to play on the untouched disc, with settings (Riivolution on a Wii,
or Dolphin), instead of changing the archive:
  --riivolution DIR        write the run as a Riivolution patch into DIR
                           (copy DIR's contents to the SD card's root, or
                           into Dolphin's Load/Riivolution folder); the
                           archive, its record and its backup stay as they
                           are; not with --backup or --dry-run
  --game-id ID             the disc's game id as Dolphin shows it (4 or 6 of
                           A-Z and 0-9); needed with --riivolution
  --disc-path PATH         GAME.PAC's path on the disc (/ then folders, as
                           Dolphin's Filesystem tab shows it); left out, the
                           path after a folder named files above ARCHIVE,
                           else /GAME.PAC
  --disc-image PATH        also write Dolphin's game entry (DIR/velmora-
                           <check code>.json) that starts the patched game
                           from this disc image

Other:
  --restore                put the archive's original tables back from its
                           record (ARCHIVE.velmora); takes only ARCHIVE
  --adopt-tables           take the archive's tables as they are now as its
                           original ones, when they are neither the recorded
                           originals nor what the tool last wrote, or the
                           record cannot be read; the record is kept as
                           ARCHIVE.velmora-1 (-2, ...)
  --check                  print the check code of the archive's tables as
                           they are now ("Check: ...") and write nothing;
                           takes only ARCHIVE
  -h, --help               print this help and exit
  -V, --version            print the version and exit

An option's value is the argument after it, or follows '=' (--seed=race42).
After --, every argument is the archive, even one that starts with '-'.
Usage errors print one line on stderr and exit with status 2.

Examples:
  velmora-randomizer
      ask the questions, as always
  velmora-randomizer GAME.PAC --print-settings --write-settings my.toml
      ask them, then print the settings string and save a settings file
  velmora-randomizer GAME.PAC --settings-string v1-AbCd... --seed race42
      a shared race seed: the same settings, seed and archive give every
      racer the same game
  velmora-randomizer GAME.PAC --settings my.toml --backup
      the settings of a file, after a backup
  velmora-randomizer GAME.PAC --settings my.toml --dry-run --report r.html
      see what a run would change without changing the archive
  velmora-randomizer GAME.PAC --check
      before a race: every racer's check code must be the same
  velmora-randomizer GAME.PAC --restore
      undo the randomization
  velmora-randomizer GAME.PAC --preset gentle --seed race42
      a preset's settings
  velmora-randomizer GAME.PAC --preset wild --seed race42 --riivolution sd
      --game-id ABCD01 --disc-image Velmora.rvz
      a patch in the folder sd, and a game entry for Dolphin

Presets (--preset NAME):
)";
    // The names belong right under the heading that ends the text above; the raw string after them
    // opens with a line break, which leaves a blank line.
    text += preset_lines;
    text += R"(
On Windows, drop GAME.PAC on velmora-randomizer.exe: the questions start
for that archive.
)";
    return text;
}
