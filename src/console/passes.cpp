#include "console/passes.h"

#include <string>

#include "console/console.h"
#include "console/one_run.h"
#include "data/backup.h"
#include "data/save_journal.h"

void run_passes(Console& console) {
    say(console, " -V1.6---------------------------------- ");
    say(console, " VELMORA WII RANDOMIZER");
    say(console, " --------------------------------------- \n");
    for (;;) {
        std::string path = ask(console,
                               "Type in path to game.pac file (or leave blank for 'GAME.PAC'). "
                               "This will take a while to load.> ");
        if (path.empty()) path = "GAME.PAC";
        if (play_back_save_journal(path))
            say(console, "The last save of this archive was interrupted; the archive is back as it was before it.");
        const bool back_up = ask_yes_no(
            console, "Make a backup of the .pac file? [0-1] (Recommended if you haven't yet)> ");
        if (back_up) {
            say(console, "Making backup, this might take a while...");
            make_backup(path);
            say(console, "Done.");
        }
        run_once(console, path);
    }
}
