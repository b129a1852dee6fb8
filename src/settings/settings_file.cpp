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

#include "settings/setting_fields.h"
#include "settings/settings_string.h"
#include "settings/usage_error.h"
#include "data/fatal.h"
#include "data/new_file.h"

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

// The areas' tables, in the order of the settings' list.
std::vector<std::string_view> areas() {
    std::vector<std::string_view> areas;
    for (const SettingField& field : setting_fields())
        if (*field.area && (areas.empty() || areas.back() != field.area)) areas.push_back(field.area);
    return areas;
}

// The comment a written file gives an area's table.
std::string area_note(std::string_view area) {
    if (area == "equipment" || area == "magic") return "  # multiplier 0.05 to 2.0, variances 0.0 to 1.0";
    if (area == "classes") return "  # multiplier 0.25 to 3.0 (not inventory capacity), variances 0.0 to 1.0";
    if (area == "monsters") return "  # multiplier 0.25 to 3.0, variance 0.0 to 1.0";
    if (area == "consumables") return "  # shuffle: consumable item prices, only with [prices] enabled too";
    if (area == "prices") return "  # minimum 2 to 1000, variance 0.0 to 1.0";
    return "";
}

// A key's value, or the default of a key left out. Decimals are written as
// value_text gives them, which TOML reads back as the same double; a nan
// loses its sign and payload in text: toml++ reads every nan as the same
// quiet nan.
SettingValue read_value(Section& keys, const SettingField& field, const RunOptions& defaults) {
    const SettingValue fallback = field.get(defaults);
    switch (field.kind) {
        case SettingKind::flag: return keys.flag(field.name);
        case SettingKind::whole_number: return keys.whole(field.name, std::get<std::int64_t>(fallback));
        case SettingKind::decimal: return keys.decimal(field.name, std::get<double>(fallback));
    }
    return fallback;
}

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

    // The settings of no area are keys of the top table, read before the
    // areas' tables, each of which is read whole before the next.
    const RunOptions defaults = settings_file_defaults();
    RunOptions o = defaults;
    Section top(&root, "", file);
    for (const SettingField& field : setting_fields())
        if (!*field.area) field.set(o, read_value(top, field, defaults));
    for (const std::string_view area : areas()) {
        Section keys = top.table(area);
        for (const SettingField& field : setting_fields())
            if (field.area == area) field.set(o, read_value(keys, field, defaults));
        keys.refuse_unknown_keys();
    }
    top.refuse_unknown_keys();
    return asked_settings(o);
}

RunOptions read_settings_file(const std::string& path) {
    return parse_settings_text(file_text(path), shown_name(path));
}

std::string settings_file_text(const RunOptions& options) {
    const RunOptions o = with_defaults_for_areas_off(options);

    std::string text =
        "# Settings of velmora-randomizer, one key for each question of the dialogue:\n"
        "#   velmora-randomizer GAME.PAC --settings THIS_FILE --seed SEED\n"
        "# A key left out takes its default: enabled, shuffle and exploits false,\n"
        "# multipliers 1.0, variances 0.0, minimum 2. An area's other keys count only\n"
        "# when it is enabled. \"shuffle\" draws values afresh instead of varying them.\n"
        "# A value out of its range is brought to the nearest end.\n\n";
    const auto lines_of = [&text, &o](std::string_view area) {
        for (const SettingField& field : setting_fields())
            if (field.area == area) text.append(field.name).append(" = ").append(value_text(field.get(o))).append("\n");
    };
    lines_of("");
    for (const std::string_view area : areas()) {
        text.append("\n[").append(area).append("]").append(area_note(area)).append("\n");
        lines_of(area);
    }
    return text;
}
