// velmora-randomizer: randomizes the item, spell, class, monster, shop and drop
// tables of Velmora's GAME.PAC in place, from a seed. Without arguments it
// asks everything on the console and runs passes until input ends; its
// command line runs it from settings, restores the original tables, or
// starts the dialogue on a given (or dropped) archive.
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "console/command_line.h"
#include "console/console.h"
#include "console/passes.h"
#include "platform/platform.h"

namespace {

int report_error(Console& console, std::ostream& errors, const std::string& message, int status) {
    console.out.flush();
    errors << "error: " << message << std::endl;
    return status;
}

// Dropped on the .exe, an archive comes as a whole path while the working
// folder is wherever Windows chose; the change log, written to the working
// folder, belongs beside the archive instead.
void work_beside_a_dropped_archive(const CommandLine& line) {
    if (!line.archive || !platform::owns_console_window() || !platform::is_absolute(*line.archive)) return;
    std::error_code ignored;
    platform::change_working_folder(std::string(platform::folder_part_of(*line.archive)), ignored);
}

int run_program(Console& console, std::ostream& errors, const std::vector<std::string>& arguments) {
    try {
        const CommandLine line =
            parse_command_line(std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1),
                                                        arguments.end()));
        if (line.help || line.version) {
            std::string text = line.help ? usage_text() : version_text();
            if (text.empty() || text.back() != '\n') text += '\n';
            console.out << text;
            console.out.flush();
            return 0;
        }
        work_beside_a_dropped_archive(line);
        switch (line.mode()) {
            case RunMode::Restore: restore_original_tables(console, line.archive.value_or("GAME.PAC")); break;
            case RunMode::Check: print_check_code(console, line.archive.value_or("GAME.PAC")); break;
            case RunMode::Settings: run_from_settings(console, line); break;
            case RunMode::Dialogue: run_passes(console, line);
        }
        return 0;
    } catch (const UsageError& error) {
        return report_error(console, errors, error.message + " (try --help)", 2);
    } catch (const FatalError& error) {
        return report_error(console, errors, error.message, 1);
    } catch (const std::exception& error) {
        return report_error(console, errors, error.what(), 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    platform::report_broken_pipes_as_errors();
    const platform::ConsoleStreams streams = platform::console_streams();
    Console console{streams.in, streams.out, streams.err};
    const int status = run_program(console, streams.err, platform::command_line_arguments(argc, argv));
    if (platform::owns_console_window()) platform::wait_for_enter(streams.out);
    return status;
}
