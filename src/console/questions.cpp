/*
 * Fills a RunOptions by asking on the console in a fixed order. Equipment, magic, classes,
 * monsters and prices each open with a yes/no question, and their details are asked only after a
 * yes; after a no they keep the values RunOptions starts with. An answer of the wrong kind ends
 * the run inside the ask functions, so no half-filled options are returned. The bracketed ranges
 * are prompt text, and no answer is compared with them here.
 */
#include "console/questions.h"

#include "console/console.h"
#include "run/change_log.h"
#include "settings/readable_seed.h"

// Answers are matched to questions by position alone, so adding or moving a question shifts every
// later line of piped input. A no to equipment, for example, skips five questions, and the next
// line answers the magic one.
RunOptions ask_run_options(Console& console) {
    RunOptions o;

    // A reference into o, so the answers land in the options that are returned.
    EquipmentOptions& equipment = o.equipment;
    equipment.enabled = ask_yes_no(console, "Allow Randomized Equipment? [0-1]> ");
    if (equipment.enabled) {
        equipment.shuffle = ask_yes_no(console, "Allow SERIOUSLY RANDOMIZED Equipment? [0-1]> ");
        equipment.multiplier = ask_decimal(console, "Equipment Strength Multiplier [0.05-2.00]> ");
        equipment.weapon_variance = ask_decimal(console, "Weapon Strength Variance [0.0-1.00]> ");
        equipment.shield_variance = ask_decimal(console, "Shield Strength Variance [0.0-1.00]> ");
        equipment.accessory_variance = ask_decimal(console, "Accessory Strength Variance [0.0-1.00]> ");
    }

    MagicOptions& magic = o.magic;
    magic.enabled = ask_yes_no(console, "Allow Randomized Magic? [0-1]> ");
    if (magic.enabled) {
        magic.shuffle = ask_yes_no(console, "Allow SERIOUSLY RANDOMIZED Magic? [0-1]> ");
        magic.multiplier = ask_decimal(console, "Magic Strength Multiplier [0.05-2.00]> ");
        magic.offense_variance = ask_decimal(console, "Offense Magic Strength Variance [0.0-1.00]> ");
        magic.defense_variance = ask_decimal(console, "Defense Magic Strength Variance [0.0-1.00]> ");
        magic.field_variance = ask_decimal(console, "Field Magic Strength Variance [0.0-1.00]> ");
    }

    ClassOptions& classes = o.classes;
    classes.enabled = ask_yes_no(console, "Allow Randomized Class Data? [0-1]> ");
    if (classes.enabled) {
        classes.shuffle = ask_yes_no(console, "Allow SERIOUSLY RANDOMIZED Classes? [0-1]> ");
        classes.multiplier = ask_decimal(
            console,
            "Class Strength Multiplier [0.25-3.00] (NOTE: Does not affect Inventory Capacity)> ");
        classes.base_variance = ask_decimal(console, "Class Base Stats Strength Variance [0.0-1.00]> ");
        classes.levelup_variance =
            ask_decimal(console, "Class Level Up Bonus Strength Variance [0.0-1.00]> ");
        classes.salary_variance = ask_decimal(console, "Class Salary Strength Variance [0.0-1.00]> ");
        classes.capacity_variance =
            ask_decimal(console, "Class Inventory Capacity Strength Variance [0.0-1.00]> ");
    }

    MonsterOptions& monsters = o.monsters;
    monsters.enabled = ask_yes_no(console, "Allow Randomized Monsters? [0-1]> ");
    if (monsters.enabled) {
        monsters.shuffle = ask_yes_no(console, "Allow SERIOUSLY RANDOMIZED Monsters? [0-1]> ");
        monsters.multiplier = ask_decimal(console, "Monster Strength Multiplier [0.25-3.00]> ");
        monsters.variance = ask_decimal(console, "Monster Base Stats Strength Variance [0.0-1.00]> ");
    }

    // The consumables answer is needed again below, so it must be asked before the prices.
    o.consumables.enabled = ask_yes_no(console, "Allow Randomized Consumables? [0-1]> ");
    o.shops.enabled = ask_yes_no(console, "Allow Randomized Shops? [0-1]> ");
    o.drops.enabled = ask_yes_no(console, "Allow Randomized Drops? [0-1]> ");

    // A no here also skips the consumable price shuffle, even with consumables enabled.
    o.prices.enabled = ask_yes_no(console, "Allow Randomized Prices? [0-1]> ");
    if (o.prices.enabled) {
        o.prices.minimum = ask_integer(console, "Price Minimum Value [2-1000]> ");
        o.prices.variance = ask_decimal(console, "Price Strength Variance [0.0-1.00]> ");
        // The one question where any non-zero number, 2 included, means yes.
        if (o.consumables.enabled)
            o.consumables.shuffle = ask_non_zero(
                console, "Allow SERIOUSLY RANDOMIZED Consumable Item Prices? [0-1]> ");
    }

    o.exploits = ask_yes_no(console, "Allow Exploits? [0-1] (Not Recommended for serious play)> ");
    // Enter alone gives an empty seed, while a single space is kept as a seed.
    o.seed = ask(console, "Input Seed (or leave blank to generate one)> ");
    o.save_log = ask_yes_no(console, "Save Output Log? [0-1]> ");

    // The caller names the log file from this seed, so a blank answer is replaced before
    // returning.
    if (o.seed.empty()) o.seed = time_seed_text();
    return o;
}
