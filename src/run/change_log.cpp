/*
 * Produces the fixed blocks of the change log and handles the pieces that do not fit an entry's
 * buffer. The header and the settings sections are returned as strings: they neither look at
 * save_log nor check whether their area is enabled, so that choice is the caller's. The banner
 * instead goes through append_log, which writes it to the run's log only when the log is saved.
 */
#include "run/change_log.h"

// The slow path of put_text. With 250 bytes used, a text of 10 does not fit the 6 left: the 250 go
// to the log and the buffer restarts with the 10. A text of 300 goes straight to the log after
// them.
void put_long_text(EntryText& entry, std::string_view text) {
    // This has to come before either branch: a long text appended first would overtake the pieces
    // gathered before it, and the copy below relies on an empty buffer.
    flush(entry);
    if (text.size() > sizeof entry.text) {
        // The buffer stays empty here, so the next piece starts at its beginning.
        entry.log += text;
        return;
    }
    std::memcpy(entry.text, text.data(), text.size());
    // Set rather than added to, because the flush has put the count back to zero.
    entry.used = text.size();
}

// The rule is written without its own line end; the newlines are supplied here.
void append_banner(Run& run, std::string_view rule, std::string_view title) {
    append_log(run, rule, '\n', title, '\n', rule, "\n\n");
}

// The first block shows which areas are switched on, the second the shuffle switch of the five
// areas listed there; shops, drops and prices appear only in the first. The seed is written as it
// stands in the options.
std::string log_header(const RunOptions& o) {
    const std::string rule(41, '#');
    return rule + "\n" +
           "# VELMORA RANDOMIZED\n"
           "# Randomized Equipment: " + render_bool(o.equipment.enabled) + "\n" +
           "# Randomized Magic: " + render_bool(o.magic.enabled) + "\n" +
           "# Randomized Classes: " + render_bool(o.classes.enabled) + "\n" +
           "# Randomized Monsters: " + render_bool(o.monsters.enabled) + "\n" +
           "# Randomized Consumables: " + render_bool(o.consumables.enabled) + "\n" +
           "# Randomized Shops: " + render_bool(o.shops.enabled) + "\n" +
           "# Randomized Drops: " + render_bool(o.drops.enabled) + "\n" +
           "# Randomized Prices: " + render_bool(o.prices.enabled) + "\n\n" +
           "# Seriously Randomized Equipment: " + render_bool(o.equipment.shuffle) + "\n" +
           "# Seriously Randomized Magic: " + render_bool(o.magic.shuffle) + "\n" +
           "# Seriously Randomized Classes: " + render_bool(o.classes.shuffle) + "\n" +
           "# Seriously Randomized Monsters: " + render_bool(o.monsters.shuffle) + "\n" +
           "# Seriously Randomized Consumable Prices: " + render_bool(o.consumables.shuffle) +
           "\n\n" +
           "# Seed: " + o.seed + "\n" +
           rule + "\n\n";
}

// Neighbouring literals are joined before any + is applied, so the title box and the first label
// form one literal, and the first + already has a rendered value on its right. A + between two
// bare literals would not compile.
std::string price_settings_section(const PriceSettings& prices) {
    return "|------------------>\n"
           "| PRICE SETTINGS  <\n"
           "|------------------>\n"
           "Price Variance: " + render_decimal(prices.variance) + "\n" +
           "Minimum Price: " + render_int(prices.minimum) + "\n\n";
}

std::string equipment_settings_section(const EquipmentOptions& equipment) {
    return "|---------------------->\n"
           "| EQUIPMENT SETTINGS  <\n"
           "|---------------------->\n"
           "Equipment Strength Multiplier: " + render_decimal(equipment.multiplier) + "\n" +
           "Weapon Strength Variance: " + render_decimal(equipment.weapon_variance) + "\n" +
           "Shield Strength Variance: " + render_decimal(equipment.shield_variance) + "\n" +
           "Accessory Strength Variance: " + render_decimal(equipment.accessory_variance) + "\n\n";
}

std::string magic_settings_section(const MagicOptions& magic) {
    return "|------------------>\n"
           "| MAGIC SETTINGS  <\n"
           "|------------------>\n"
           "Magic Strength Multiplier: " + render_decimal(magic.multiplier) + "\n" +
           "Offensive Magic Strength Variance: " + render_decimal(magic.offense_variance) + "\n" +
           "Defensive Magic Strength Variance: " + render_decimal(magic.defense_variance) + "\n" +
           "Field Magic Strength Variance: " + render_decimal(magic.field_variance) + "\n\n";
}

// Like the other sections, it ends with an empty line, so blocks can be appended one after another
// without a separator.
std::string class_settings_section(const ClassOptions& classes) {
    return "|------------------>\n"
           "| CLASS SETTINGS  <\n"
           "|------------------>\n"
           "Class Strength Multiplier: " + render_decimal(classes.multiplier) + "\n" +
           "Class Base Stats Strength Variance: " + render_decimal(classes.base_variance) + "\n" +
           "Class Level Up Bonus Strength Variance: " + render_decimal(classes.levelup_variance) + "\n" +
           "Class Salary Strength Variance: " + render_decimal(classes.salary_variance) + "\n" +
           "Class Inventory Capacity Strength Variance: " + render_decimal(classes.capacity_variance) +
           "\n\n";
}

// One variance stands for all base stats here, while the class section lists four separate ones.
std::string monster_settings_section(const MonsterOptions& monsters) {
    return "|-------------------->\n"
           "| MONSTER SETTINGS  <\n"
           "|-------------------->\n"
           "Monster Strength Multiplier: " + render_decimal(monsters.multiplier) + "\n" +
           "Monster Base Stats Strength Variance: " + render_decimal(monsters.variance) + "\n\n";
}

