/*
 * Collects the answers of one run from the console and bounds them to their allowed ranges. The
 * two steps are separate: ask_run_options stores each number as the console helper returns it, and
 * run_main seeds the generator and writes the log header from those options. The settings step
 * then calls the clamp function of each enabled area, before any randomizer draws. An area that is
 * off keeps its zero defaults, some of which lie below the range, so its switch has to be tested
 * before its numbers are used.
 */
#include "frontend/run_options.h"

#include <chrono>

#include "frontend/change_log.h"
#include "frontend/console.h"

// The order of the questions is the order in which input is consumed, and a disabled area consumes
// no answers for its follow-ups; inserting or moving a question shifts every later answer of a
// prepared input. The ranges shown in the prompts are text only and have to agree with the bounds
// in the clamp functions below.
RunOptions ask_run_options(Console& console) {
    RunOptions o;

    o.bRANDOM_EQUIP = ask_yes_no(console, "Allow Randomized Equipment? [0-1]> ");
    o.bSTATSHUFFLE_EQUIP = false;
    if (o.bRANDOM_EQUIP) {
        o.bSTATSHUFFLE_EQUIP = ask_yes_no(console, "Allow SERIOUSLY RANDOMIZED Equipment? [0-1]> ");
        o.fMULTIPLIER_EQUIP = ask_decimal(console, "Equipment Strength Multiplier [0.05-2.00]> ");
        o.fSTRENGTH_EQATTACK = ask_decimal(console, "Weapon Strength Variance [0.0-1.00]> ");
        o.fSTRENGTH_EQDEFENSE = ask_decimal(console, "Shield Strength Variance [0.0-1.00]> ");
        o.fSTRENGTH_EQMISC = ask_decimal(console, "Accessory Strength Variance [0.0-1.00]> ");
    }

    o.bRANDOM_MAGIC = ask_yes_no(console, "Allow Randomized Magic? [0-1]> ");
    o.bSTATSHUFFLE_MAGIC = false;
    if (o.bRANDOM_MAGIC) {
        o.bSTATSHUFFLE_MAGIC = ask_yes_no(console, "Allow SERIOUSLY RANDOMIZED Magic? [0-1]> ");
        o.fMULTIPLIER_MAGIC = ask_decimal(console, "Magic Strength Multiplier [0.05-2.00]> ");
        o.fSTRENGTH_MGATTACK = ask_decimal(console, "Offense Magic Strength Variance [0.0-1.00]> ");
        o.fSTRENGTH_MGDEFENSE = ask_decimal(console, "Defense Magic Strength Variance [0.0-1.00]> ");
        o.fSTRENGTH_MGFIELD = ask_decimal(console, "Field Magic Strength Variance [0.0-1.00]> ");
    }

    o.bRANDOM_CLASS = ask_yes_no(console, "Allow Randomized Class Data? [0-1]> ");
    o.bSTATSHUFFLE_CLASS = false;
    if (o.bRANDOM_CLASS) {
        o.bSTATSHUFFLE_CLASS = ask_yes_no(console, "Allow SERIOUSLY RANDOMIZED Classes? [0-1]> ");
        o.fMULTIPLIER_CLASS = ask_decimal(
            console,
            "Class Strength Multiplier [0.25-3.00] (NOTE: Does not affect Inventory Capacity)> ");
        o.fSTRENGTH_CBASE = ask_decimal(console, "Class Base Stats Strength Variance [0.0-1.00]> ");
        o.fSTRENGTH_CLEVELUP =
            ask_decimal(console, "Class Level Up Bonus Strength Variance [0.0-1.00]> ");
        o.fSTRENGTH_CSALARY = ask_decimal(console, "Class Salary Strength Variance [0.0-1.00]> ");
        o.fSTRENGTH_CCAPACITY =
            ask_decimal(console, "Class Inventory Capacity Strength Variance [0.0-1.00]> ");
    }

    o.bRANDOM_MONSTER = ask_yes_no(console, "Allow Randomized Monsters? [0-1]> ");
    o.bSTATSHUFFLE_MONSTER = false;
    if (o.bRANDOM_MONSTER) {
        o.bSTATSHUFFLE_MONSTER = ask_yes_no(console, "Allow SERIOUSLY RANDOMIZED Monsters? [0-1]> ");
        o.fMULTIPLIER_MONSTER = ask_decimal(console, "Monster Strength Multiplier [0.25-3.00]> ");
        o.fSTRENGTH_MONBASE = ask_decimal(console, "Monster Base Stats Strength Variance [0.0-1.00]> ");
    }

    // Asked ahead of the prices because the price block reads this answer to decide on its last
    // question.
    o.bRANDOM_CONSUME = ask_yes_no(console, "Allow Randomized Consumables? [0-1]> ");
    o.bRANDOM_SHOPS = ask_yes_no(console, "Allow Randomized Shops? [0-1]> ");
    o.bRANDOM_DROPS = ask_yes_no(console, "Allow Randomized Drops? [0-1]> ");

    o.bRANDOM_PRICES = ask_yes_no(console, "Allow Randomized Prices? [0-1]> ");
    o.bSTATSHUFFLE_CONSUME = false;
    if (o.bRANDOM_PRICES) {
        o.iMINIMUM_VALUE = ask_integer(console, "Price Minimum Value [2-1000]> ");
        o.fSTRENGTH_VALUES = ask_decimal(console, "Price Strength Variance [0.0-1.00]> ");
        // The shuffle of consumable prices needs both areas on; with either one off, the flag
        // stays false and the question is not shown.
        if (o.bRANDOM_CONSUME)
            o.bSTATSHUFFLE_CONSUME = ask_non_zero(
                console, "Allow SERIOUSLY RANDOMIZED Consumable Item Prices? [0-1]> ");
    }

    o.bEXPLOITS = ask_yes_no(console, "Allow Exploits? [0-1] (Not Recommended for serious play)> ");
    o.sSEED = ask(console, "Input Seed (or leave blank to generate one)> ");
    o.bOUTPUTLOG = ask_yes_no(console, "Save Output Log? [0-1]> ");

    // The generated text is stored as if it had been typed, so the generator, the log header and
    // the log's file name all work from the same seed and a run can be repeated from it.
    if (o.sSEED.empty()) o.sSEED = time_seed_text();
    return o;
}

std::string time_seed_text() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return render_decimal(std::chrono::duration<double>(since_epoch).count());
}

void clamp_price_settings(RunOptions& o) {
    o.fSTRENGTH_VALUES = clamp(o.fSTRENGTH_VALUES, 0.0, 1.0);
    // The template argument is spelled out because the field is 64-bit while 2 and 1000 are int,
    // and clamp deduces a single type from all three arguments. An answer of 0 becomes 2, and 5000
    // becomes 1000.
    o.iMINIMUM_VALUE = clamp<std::int64_t>(o.iMINIMUM_VALUE, 2, 1000);
}

// A strength is the share by which a value may vary: 0.2 gives factors from 0.8 to 1.2. The cap of
// 1.0 keeps the factor from going below zero.
void clamp_equipment_settings(RunOptions& o) {
    o.fMULTIPLIER_EQUIP = clamp(o.fMULTIPLIER_EQUIP, 0.05, 2.0);
    o.fSTRENGTH_EQATTACK = clamp(o.fSTRENGTH_EQATTACK, 0.0, 1.0);
    o.fSTRENGTH_EQDEFENSE = clamp(o.fSTRENGTH_EQDEFENSE, 0.0, 1.0);
    o.fSTRENGTH_EQMISC = clamp(o.fSTRENGTH_EQMISC, 0.0, 1.0);
}

void clamp_magic_settings(RunOptions& o) {
    o.fMULTIPLIER_MAGIC = clamp(o.fMULTIPLIER_MAGIC, 0.05, 2.0);
    o.fSTRENGTH_MGATTACK = clamp(o.fSTRENGTH_MGATTACK, 0.0, 1.0);
    o.fSTRENGTH_MGDEFENSE = clamp(o.fSTRENGTH_MGDEFENSE, 0.0, 1.0);
    o.fSTRENGTH_MGFIELD = clamp(o.fSTRENGTH_MGFIELD, 0.0, 1.0);
}

// The class multiplier has its own range, 0.25 to 3.0, shared with monsters but not with equipment
// and magic: an answer of 0.1 becomes 0.25 here.
void clamp_class_settings(RunOptions& o) {
    o.fMULTIPLIER_CLASS = clamp(o.fMULTIPLIER_CLASS, 0.25, 3.0);
    o.fSTRENGTH_CBASE = clamp(o.fSTRENGTH_CBASE, 0.0, 1.0);
    o.fSTRENGTH_CLEVELUP = clamp(o.fSTRENGTH_CLEVELUP, 0.0, 1.0);
    o.fSTRENGTH_CSALARY = clamp(o.fSTRENGTH_CSALARY, 0.0, 1.0);
    o.fSTRENGTH_CCAPACITY = clamp(o.fSTRENGTH_CCAPACITY, 0.0, 1.0);
}

void clamp_monster_settings(RunOptions& o) {
    o.fMULTIPLIER_MONSTER = clamp(o.fMULTIPLIER_MONSTER, 0.25, 3.0);
    o.fSTRENGTH_MONBASE = clamp(o.fSTRENGTH_MONBASE, 0.0, 1.0);
}

// Copies the values, so it has to be called after clamp_price_settings; a copy taken earlier would
// keep the raw answers. With prices off the minimum may be 0, which does no harm because
// price_rule tests the switch first.
PriceSettings price_settings(const RunOptions& o) {
    return PriceSettings{o.bRANDOM_PRICES, o.iMINIMUM_VALUE, o.fSTRENGTH_VALUES};
}
