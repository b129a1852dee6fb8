#include "settings/settings_file.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>
#include <vector>

// toml++ compiled into this file, the only one that includes it, rather
// than taken from its shared library; and its floats read by from_chars,
// which rounds correctly on every platform, as the answers' decimals are.
// WebAssembly's C++ library has no from_chars for doubles: there toml++
// reads them with a string stream, through musl's strtod, which rounds
// correctly too but refuses a value below 2.2e-308 that needs rounding (the
// "subnormal" doubles) as out of range.
#define TOML_HEADER_ONLY 1
#ifdef __EMSCRIPTEN__
#define TOML_FLOAT_CHARCONV 0
#else
#define TOML_FLOAT_CHARCONV 1
#endif
#include <toml++/toml.h>

#include "settings/usage_error.h"
#include "settings/settings_string.h"
#include "data/fatal.h"
#include "data/new_file.h"
#include "run/change_log.h"

namespace {

[[noreturn]] void refuse(const std::string& file, const toml::source_region& where,
                         const std::string& what) {
    throw UsageError{file + ":" + std::to_string(where.begin.line) + ": " + what};
}

// One table of the file. Every key read is noted, so that whatever is left
// unread at the end is a key this version does not know.
class Section {
public:
    Section(const toml::table* table, std::string path, const std::string& file)
        : table_(table), path_(std::move(path)), file_(file) {}

    bool flag(std::string_view key) {
        const toml::node* node = find(key);
        if (!node) return false;
        if (const auto* value = node->as_boolean()) return value->get();
        refuse(file_, node->source(), name_of(key) + " must be true or false");
    }

    double decimal(std::string_view key, double fallback) {
        const toml::node* node = find(key);
        if (!node) return fallback;
        if (const auto* value = node->as_floating_point()) return value->get();
        if (const auto* value = node->as_integer()) return static_cast<double>(value->get());
        refuse(file_, node->source(), name_of(key) + " must be a number");
    }

    // A whole number only, as the dialogue takes for this question.
    std::int64_t whole(std::string_view key, std::int64_t fallback) {
        const toml::node* node = find(key);
        if (!node) return fallback;
        if (const auto* value = node->as_integer()) return value->get();
        refuse(file_, node->source(), name_of(key) + " must be a whole number");
    }

    // A table left out of the file reads as empty.
    Section table(std::string_view key) {
        const toml::node* node = find(key);
        if (node && !node->is_table()) refuse(file_, node->source(), name_of(key) + " must be a table");
        return Section(node ? node->as_table() : nullptr, name_of(key), file_);
    }

    void refuse_unknown_keys() const {
        if (!table_) return;
        for (const auto& [key, node] : *table_) {
            if (std::find(read_.begin(), read_.end(), key.str()) != read_.end()) continue;
            const std::string name = name_of(key.str());
            refuse(file_, key.source(), node.is_table() ? "unknown table [" + name + "]" : "unknown key " + name);
        }
    }

private:
    const toml::node* find(std::string_view key) {
        read_.push_back(key);
        return table_ ? table_->get(key) : nullptr;
    }

    std::string name_of(std::string_view key) const {
        return shown_name(path_.empty() ? std::string(key) : path_ + "." + std::string(key));
    }

    const toml::table* table_;
    std::string path_;
    const std::string& file_;
    std::vector<std::string_view> read_;
};

// Through the platform's files, so that a UTF-8 path typed or dropped on
// Windows names the same file there.
std::string file_text(const std::string& path) {
    const Bytes bytes = read_whole_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// render_decimal always writes a point or an exponent, as TOML floats need,
// and nothing but digits, "inf" and "nan", which TOML reads. A nan loses its
// sign and payload in text: toml++ reads every nan as the same quiet nan.
std::string toml_decimal(double value) { return render_decimal(value); }

std::string toml_bool(bool value) { return value ? "true" : "false"; }

}  // namespace

RunOptions settings_file_defaults() {
    RunOptions o;
    o.equipment.multiplier = 1.0;
    o.magic.multiplier = 1.0;
    o.classes.multiplier = 1.0;
    o.monsters.multiplier = 1.0;
    o.prices.minimum = 2;
    return o;
}

RunOptions with_defaults_for_areas_off(const RunOptions& options) {
    const RunOptions asked = asked_settings(options);
    RunOptions o = settings_file_defaults();
    if (asked.equipment.enabled) o.equipment = asked.equipment;
    if (asked.magic.enabled) o.magic = asked.magic;
    if (asked.classes.enabled) o.classes = asked.classes;
    if (asked.monsters.enabled) o.monsters = asked.monsters;
    if (asked.prices.enabled) o.prices = asked.prices;
    o.consumables = asked.consumables;
    o.shops = asked.shops;
    o.drops = asked.drops;
    o.exploits = asked.exploits;
    return o;
}

RunOptions parse_settings_text(std::string_view text, const std::string& name_for_errors) {
    const std::string& file = name_for_errors;
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& error) {
        refuse(file, error.source(), std::string(error.description()));
    }

    const RunOptions defaults = settings_file_defaults();
    RunOptions o;
    Section top(&root, "", file);
    o.exploits = top.flag("exploits");

    EquipmentOptions& equipment = o.equipment;
    Section equipment_keys = top.table("equipment");
    equipment.enabled = equipment_keys.flag("enabled");
    equipment.shuffle = equipment_keys.flag("shuffle");
    equipment.multiplier = equipment_keys.decimal("multiplier", defaults.equipment.multiplier);
    equipment.weapon_variance = equipment_keys.decimal("weapon_variance", defaults.equipment.weapon_variance);
    equipment.shield_variance = equipment_keys.decimal("shield_variance", defaults.equipment.shield_variance);
    equipment.accessory_variance =
        equipment_keys.decimal("accessory_variance", defaults.equipment.accessory_variance);
    equipment_keys.refuse_unknown_keys();

    MagicOptions& magic = o.magic;
    Section magic_keys = top.table("magic");
    magic.enabled = magic_keys.flag("enabled");
    magic.shuffle = magic_keys.flag("shuffle");
    magic.multiplier = magic_keys.decimal("multiplier", defaults.magic.multiplier);
    magic.offense_variance = magic_keys.decimal("offense_variance", defaults.magic.offense_variance);
    magic.defense_variance = magic_keys.decimal("defense_variance", defaults.magic.defense_variance);
    magic.field_variance = magic_keys.decimal("field_variance", defaults.magic.field_variance);
    magic_keys.refuse_unknown_keys();

    ClassOptions& classes = o.classes;
    Section class_keys = top.table("classes");
    classes.enabled = class_keys.flag("enabled");
    classes.shuffle = class_keys.flag("shuffle");
    classes.multiplier = class_keys.decimal("multiplier", defaults.classes.multiplier);
    classes.base_variance = class_keys.decimal("base_variance", defaults.classes.base_variance);
    classes.levelup_variance = class_keys.decimal("levelup_variance", defaults.classes.levelup_variance);
    classes.salary_variance = class_keys.decimal("salary_variance", defaults.classes.salary_variance);
    classes.capacity_variance = class_keys.decimal("capacity_variance", defaults.classes.capacity_variance);
    class_keys.refuse_unknown_keys();

    MonsterOptions& monsters = o.monsters;
    Section monster_keys = top.table("monsters");
    monsters.enabled = monster_keys.flag("enabled");
    monsters.shuffle = monster_keys.flag("shuffle");
    monsters.multiplier = monster_keys.decimal("multiplier", defaults.monsters.multiplier);
    monsters.variance = monster_keys.decimal("variance", defaults.monsters.variance);
    monster_keys.refuse_unknown_keys();

    Section consumable_keys = top.table("consumables");
    o.consumables.enabled = consumable_keys.flag("enabled");
    o.consumables.shuffle = consumable_keys.flag("shuffle");
    consumable_keys.refuse_unknown_keys();

    Section shop_keys = top.table("shops");
    o.shops.enabled = shop_keys.flag("enabled");
    shop_keys.refuse_unknown_keys();

    Section drop_keys = top.table("drops");
    o.drops.enabled = drop_keys.flag("enabled");
    drop_keys.refuse_unknown_keys();

    Section price_keys = top.table("prices");
    o.prices.enabled = price_keys.flag("enabled");
    o.prices.minimum = price_keys.whole("minimum", defaults.prices.minimum);
    o.prices.variance = price_keys.decimal("variance", defaults.prices.variance);
    price_keys.refuse_unknown_keys();

    top.refuse_unknown_keys();
    return asked_settings(o);
}

RunOptions read_settings_file(const std::string& path) {
    return parse_settings_text(file_text(path), shown_name(path));
}

std::string settings_file_text(const RunOptions& options) {
    const RunOptions o = with_defaults_for_areas_off(options);

    std::string text;
    const auto line = [&text](std::string_view key, const std::string& value) {
        text.append(key).append(" = ").append(value).append("\n");
    };
    text +=
        "# Settings of velmora-randomizer, one key for each question of the dialogue:\n"
        "#   velmora-randomizer GAME.PAC --settings THIS_FILE --seed SEED\n"
        "# A key left out takes its default: enabled, shuffle and exploits false,\n"
        "# multipliers 1.0, variances 0.0, minimum 2. An area's other keys count only\n"
        "# when it is enabled. \"shuffle\" draws values afresh instead of varying them.\n"
        "# A value out of its range is brought to the nearest end.\n\n";
    line("exploits", toml_bool(o.exploits));

    text += "\n[equipment]  # multiplier 0.05 to 2.0, variances 0.0 to 1.0\n";
    line("enabled", toml_bool(o.equipment.enabled));
    line("shuffle", toml_bool(o.equipment.shuffle));
    line("multiplier", toml_decimal(o.equipment.multiplier));
    line("weapon_variance", toml_decimal(o.equipment.weapon_variance));
    line("shield_variance", toml_decimal(o.equipment.shield_variance));
    line("accessory_variance", toml_decimal(o.equipment.accessory_variance));

    text += "\n[magic]  # multiplier 0.05 to 2.0, variances 0.0 to 1.0\n";
    line("enabled", toml_bool(o.magic.enabled));
    line("shuffle", toml_bool(o.magic.shuffle));
    line("multiplier", toml_decimal(o.magic.multiplier));
    line("offense_variance", toml_decimal(o.magic.offense_variance));
    line("defense_variance", toml_decimal(o.magic.defense_variance));
    line("field_variance", toml_decimal(o.magic.field_variance));

    text += "\n[classes]  # multiplier 0.25 to 3.0 (not inventory capacity), variances 0.0 to 1.0\n";
    line("enabled", toml_bool(o.classes.enabled));
    line("shuffle", toml_bool(o.classes.shuffle));
    line("multiplier", toml_decimal(o.classes.multiplier));
    line("base_variance", toml_decimal(o.classes.base_variance));
    line("levelup_variance", toml_decimal(o.classes.levelup_variance));
    line("salary_variance", toml_decimal(o.classes.salary_variance));
    line("capacity_variance", toml_decimal(o.classes.capacity_variance));

    text += "\n[monsters]  # multiplier 0.25 to 3.0, variance 0.0 to 1.0\n";
    line("enabled", toml_bool(o.monsters.enabled));
    line("shuffle", toml_bool(o.monsters.shuffle));
    line("multiplier", toml_decimal(o.monsters.multiplier));
    line("variance", toml_decimal(o.monsters.variance));

    text += "\n[consumables]  # shuffle: consumable item prices, only with [prices] enabled too\n";
    line("enabled", toml_bool(o.consumables.enabled));
    line("shuffle", toml_bool(o.consumables.shuffle));

    text += "\n[shops]\n";
    line("enabled", toml_bool(o.shops.enabled));

    text += "\n[drops]\n";
    line("enabled", toml_bool(o.drops.enabled));

    text += "\n[prices]  # minimum 2 to 1000, variance 0.0 to 1.0\n";
    line("enabled", toml_bool(o.prices.enabled));
    line("minimum", std::to_string(o.prices.minimum));
    line("variance", toml_decimal(o.prices.variance));
    return text;
}
