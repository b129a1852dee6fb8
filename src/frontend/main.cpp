// velmora-randomizer: randomizes the item, spell, class, monster, shop and drop
// tables of Velmora's GAME.PAC in place, from a seed, asking everything on the
// console. It takes no arguments; it runs passes until input ends.
#include <cstdio>
#include <exception>
#include <iostream>

#include "data/fatal.h"
#include "frontend/run.h"

namespace {

int fail(const std::string& message) {
    std::cout.flush();
    std::cerr << "error: " << message << std::endl;
    return 1;
}

}  // namespace

int main() {
    Console console{std::cin, std::cout};
    try {
        run_passes(console);
    } catch (const FatalError& error) {
        return fail(error.message);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}
