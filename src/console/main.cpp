// velmora-randomizer: randomizes the item, spell, class, monster, shop and drop
// tables of Velmora's GAME.PAC in place, from a seed, asking everything on the
// console. It runs passes until input ends.
#include <exception>
#include <iostream>
#include <string>

#include "console/console.h"
#include "console/passes.h"
#include "data/fatal.h"
#include "platform/platform.h"

namespace {

int report_fatal_error(const std::string& message) {
    std::cout.flush();
    std::cerr << "error: " << message << std::endl;
    return 1;
}

}  // namespace

int main() {
    platform::report_broken_pipes_as_errors();
    Console console{std::cin, std::cout};
    try {
        run_passes(console);
    } catch (const FatalError& error) {
        return report_fatal_error(error.message);
    } catch (const std::exception& error) {
        return report_fatal_error(error.what());
    }
}
