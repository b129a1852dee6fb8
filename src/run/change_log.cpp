#include "run/change_log.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "data/decimal_text.h"
#include "data/record_fields.h"
#include "run/options.h"

std::string render_bool(bool value) { return value ? "True" : "False"; }

std::string render_int(std::int64_t value) { return std::to_string(value); }

std::string render_decimal(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // The shortest round-trip digits (nearest when tied); only the layout is ours.
    auto [digits, exponent] = shortest_digits(value);

    std::string text = std::signbit(value) ? "-" : "";
    if (exponent >= -4 && exponent <= 15) {
        if (exponent < 0) {
            text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else {
            const auto whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() < whole) digits.append(whole - digits.size(), '0');
            const std::string fraction = digits.substr(whole);
            text += digits.substr(0, whole) + "." + (fraction.empty() ? "0" : fraction);
        }
    } else {
        text += digits.substr(0, 1);
        if (digits.size() > 1) text += "." + digits.substr(1);
        const int magnitude = std::abs(exponent);
        text += exponent < 0 ? "e-" : "e+";
        if (magnitude < 10) text += '0';
        text += std::to_string(magnitude);
    }
    return text;
}

// Built without temporaries: a run logs some thousands of pairs.
std::string render_pair(std::int64_t first, std::int64_t second) {
    char digits[20];  // the longest is -9223372036854775808
    std::string text;
    text.reserve(2 * sizeof digits + 4);
    text += '[';
    text.append(digits, std::to_chars(digits, digits + sizeof digits, first).ptr);
    text += ", ";
    text.append(digits, std::to_chars(digits, digits + sizeof digits, second).ptr);
    text += ']';
    return text;
}

std::string render_pair(double first, double second) {
    std::string text = "[";
    text.append(render_decimal(first)).append(", ").append(render_decimal(second)).append("]");
    return text;
}

std::string render_pair(const Field& field) { return render_pair(field.old_value, field.value); }

void append_banner(std::string& log, std::string_view rule, std::string_view title) {
    log.append(rule).append("\n").append(title).append("\n").append(rule).append("\n\n");
}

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

std::string monster_settings_section(const MonsterOptions& monsters) {
    return "|-------------------->\n"
           "| MONSTER SETTINGS  <\n"
           "|-------------------->\n"
           "Monster Strength Multiplier: " + render_decimal(monsters.multiplier) + "\n" +
           "Monster Base Stats Strength Variance: " + render_decimal(monsters.variance) + "\n\n";
}

