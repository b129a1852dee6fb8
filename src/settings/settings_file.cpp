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

#include "base/fatal.h"
#include "files/new_file.h"
#include "run/change_log.h"
#include "run/setting_list.h"
#include "settings/settings_string.h"
#include "settings/usage_error.h"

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

// The comment a written file gives an area's table: each number's range, the
// variances sharing one when they can, and what a setting's note says.
std::string area_note(std::string_view area) {
    std::vector<Setting> shown;
    for (const Setting& setting : setting_list())
        if (setting.area == area && (setting.member.kind != SettingKind::flag || !setting.note.empty()))
            shown.push_back(setting);
    std::size_t variances = 0;
    for (const Setting& setting : shown) variances += setting.name.ends_with("variance") ? 1 : 0;
    const auto range_text = [](const Setting& setting) {
        const SettingRange range = setting.range;
        if (setting.member.kind == SettingKind::whole_number)
            return render_int(static_cast<std::int64_t>(range.lowest)) + " to " +
                   render_int(static_cast<std::int64_t>(range.highest));
        return render_decimal(range.lowest) + " to " + render_decimal(range.highest);
    };
    std::string note;
    bool variances_said = false;
    for (const Setting& setting : shown) {
        const bool shared = variances > 1 && setting.name.ends_with("variance");
        if (shared && variances_said) continue;
        note += note.empty() ? "  # " : ", ";
        if (setting.member.kind == SettingKind::flag) {
            note.append(setting.name).append(": ").append(setting.note);
            continue;
        }
        note.append(shared ? "variances" : std::string(setting.name)).append(" ").append(range_text(setting));
        if (!setting.note.empty()) note.append(" (").append(setting.note).append(")");
        variances_said = variances_said || shared;
    }
    return note;
}

// A key's value, or the default of a key left out. Decimals are written as
// value_text gives them, which TOML reads back as the same double; a nan
// loses its sign and payload in text: toml++ reads every nan as the same
// quiet nan.
SettingValue read_value(Section& keys, const Setting& setting) {
    const SettingValue fallback = fallback_value(setting);
    switch (setting.member.kind) {
        case SettingKind::flag: return keys.flag(setting.name);
        case SettingKind::whole_number: return keys.whole(setting.name, std::get<std::int64_t>(fallback));
        case SettingKind::decimal: return keys.decimal(setting.name, std::get<double>(fallback));
    }
    return fallback;
}

}  // namespace

RunOptions settings_file_defaults() {
    RunOptions o;
    for (const Setting& setting : setting_list()) setting.member.set(o, fallback_value(setting));
    return o;
}

RunOptions with_defaults_for_areas_off(const RunOptions& options) {
    const RunOptions asked = settings_that_count(options);
    RunOptions o = settings_file_defaults();
    for (const Setting& setting : setting_list())
        if (is_area_switch(setting) || area_enabled(asked, setting.area))
            setting.member.set(o, setting.member.get(asked));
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
    RunOptions o = settings_file_defaults();
    Section top(&root, "", file);
    for (const Setting& setting : setting_list())
        if (setting.area.empty()) setting.member.set(o, read_value(top, setting));
    for (const SettingArea& area : setting_areas()) {
        Section keys = top.table(area.key);
        for (const Setting& setting : setting_list())
            if (setting.area == area.key) setting.member.set(o, read_value(keys, setting));
        keys.refuse_unknown_keys();
    }
    top.refuse_unknown_keys();
    return settings_that_count(o);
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
        for (const Setting& setting : setting_list())
            if (setting.area == area)
                text.append(setting.name).append(" = ").append(value_text(setting.member.get(o))).append("\n");
    };
    lines_of("");
    for (const SettingArea& area : setting_areas()) {
        text.append("\n[").append(area.key).append("]").append(area_note(area.key)).append("\n");
        lines_of(area.key);
    }
    return text;
}
