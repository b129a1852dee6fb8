// The web page's entry: the functions its worker calls, plain C taking and
// returning UTF-8 text (JSON for anything with parts). A returned text lives
// until the next call; the files a run made live until the next run, and the
// worker reads their bytes where they lie (velmora_file_data): the report and
// the spoiler file never become JavaScript strings, nor are they escaped into
// JSON.
// Nothing here decides a rule: each function hands on to the layers below and
// puts their answer into JSON.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "base/text_codes.h"
#include "files/table_record.h"
#include "pass/one_pass.h"
#include "pass/own_files.h"
#include "platform/browser.h"
#include "report/escape.h"
#include "settings/presets.h"
#include "settings/readable_seed.h"
#include "settings/setting_controls.h"
#include "settings/settings_string.h"
#include "settings/usage_error.h"
#include "web/page_run.h"

namespace {

std::string answer;

const char* answered(std::string text) {
    answer = std::move(text);
    return answer.c_str();
}

// The last run's result, whose files the worker reads after the call.
PageResult last_result;

const char* kind_name(SettingKind kind) {
    switch (kind) {
        case SettingKind::flag: return "switch";
        case SettingKind::whole_number: return "whole";
        case SettingKind::decimal: return "decimal";
    }
    return "";
}

// The shortest text of a range's end: 0.05, 2, 1000.
std::string number(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string json_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + json_string(items[i]);
    return out + "]";
}

std::string json_values(const ControlValues& values) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + json_string(values[i].first) + ":" + json_string(values[i].second);
    return out + "}";
}

const char* kind_name(PageFile::Kind kind) {
    switch (kind) {
        case PageFile::Kind::patch: return "patch";
        case PageFile::Kind::log: return "log";
        case PageFile::Kind::report: return "report";
        case PageFile::Kind::spoiler: return "spoiler";
    }
    return "";
}

// The files by name, kind and size; their bytes are read with velmora_file_data.
std::string json_files(const std::vector<PageFile>& files) {
    std::string out = "[";
    for (std::size_t i = 0; i < files.size(); ++i)
        out += std::string(i ? "," : "") + "{\"name\":" + json_string(files[i].name) + ",\"kind\":\"" +
               kind_name(files[i].kind) + "\",\"size\":" + std::to_string(files[i].bytes.size()) + "}";
    return out + "]";
}

std::string json_result(const PageResult& result) {
    std::string steps = "[";
    for (const std::size_t step : result.line_steps) steps += (steps.size() > 1 ? "," : "") + std::to_string(step);
    return std::string("{\"ok\":") + (result.ok ? "true" : "false") + ",\"error\":" + json_string(result.error) +
           ",\"lines\":" + json_list(result.lines) + ",\"lineSteps\":" + steps + "]" +
           ",\"summaryFrom\":" + std::to_string(result.summary_from) +
           ",\"warnings\":" + json_list(result.warnings) +
           ",\"settings\":" + json_string(result.settings) + ",\"seed\":" + json_string(result.seed) +
           ",\"check\":" + json_string(result.check_code) + ",\"files\":" + json_files(result.files) +
           ",\"zip\":" + json_string(result.zip_name) + "}";
}

// Keeps a call's result for its files and answers with the rest of it. The
// result before is let go of before the call, so its files' memory serves
// this one.
const char* kept(const std::function<PageResult()>& call) {
    last_result = PageResult{};
    last_result = call();
    return answered(json_result(last_result));
}

// "key=value" lines, as the page's form gives them.
ControlValues parsed_lines(const std::string& text) {
    ControlValues values;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) values.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        start = end + 1;
    }
    return values;
}

// The key of the control that the form's settings fail on, found by asking
// the settings layer about each control alone (the others at their
// defaults), in the order it reads them: the page marks that control.
std::string failing_control_key(const ControlValues& values) {
    const std::vector<SettingControl> controls = setting_controls();
    for (const auto& value : values)
        if (std::none_of(controls.begin(), controls.end(),
                         [&value](const SettingControl& c) { return c.key == value.first; }))
            return value.first;
    ControlValues defaults;
    for (const SettingControl& control : controls) defaults.emplace_back(control.key, control.default_value);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto given = std::find_if(values.begin(), values.end(),
                                        [&](const auto& value) { return value.first == controls[i].key; });
        if (given == values.end()) return controls[i].key;
        ControlValues alone = defaults;
        alone[i].second = given->second;
        try {
            settings_from_control_values(alone);
        } catch (const UsageError&) {
            return controls[i].key;
        }
    }
    return "";
}

}  // namespace

extern "C" {

// Everything the page draws its form from, in one answer (the page's
// build asks it once and puts it into the page, so the form is there at the
// first paint): the controls, the presets with the values of every control,
// and the archive's name when the player names none.
EMSCRIPTEN_KEEPALIVE const char* velmora_describe() {
    std::string out = "{\"controls\":[";
    for (const SettingControl& c : setting_controls()) {
        if (out.back() != '[') out += ",";
        out += "{\"area\":" + json_string(c.area) + ",\"area_title\":" + json_string(c.area_title) +
               ",\"key\":" + json_string(c.key) + ",\"label\":" + json_string(c.label) +
               ",\"hint\":" + json_string(c.hint) + ",\"kind\":\"" +
               kind_name(c.kind) + "\",\"lowest\":" + json_string(number(c.range.lowest)) +
               ",\"highest\":" + json_string(number(c.range.highest)) +
               ",\"default\":" + json_string(c.default_value) + "}";
    }
    out += "],\"presets\":[";
    for (const Preset& p : presets()) {
        if (out.back() != '[') out += ",";
        out += "{\"name\":" + json_string(p.name) + ",\"description\":" + json_string(p.description) +
               ",\"settings\":" + json_string(p.settings) +
               ",\"values\":" + json_values(control_values(decode_settings(p.settings))) + "}";
    }
    return answered(out + "],\"archive\":" + json_string(std::string(DEFAULT_ARCHIVE_NAME)) + "}");
}

EMSCRIPTEN_KEEPALIVE const char* velmora_new_seed() { return answered(new_readable_seed()); }

// The name of the archive's record, as the run reads and writes it.
EMSCRIPTEN_KEEPALIVE const char* velmora_record_name(const char* archive) {
    return answered(table_record_path(archive));
}

// 1 when `name`, beside the archive, is a file of the tool's (pass/own_files.h).
EMSCRIPTEN_KEEPALIVE int velmora_is_own_file(const char* archive, const char* name) {
    return is_own_file(archive, name) ? 1 : 0;
}

// {"settings": "v1-...", "clamped": {"key": "value in range", ...}} or
// {"error": "...", "key": the control's key}. A number outside its range is
// brought to the range's end, as the run would, and named in "clamped", so
// the page shows in the field the value the run takes.
EMSCRIPTEN_KEEPALIVE const char* velmora_settings_from_controls(const char* lines) {
    const ControlValues values = parsed_lines(lines);
    try {
        const FormSettings form = settings_of_form(values);
        return answered("{\"settings\":" + json_string(encode_settings(form.options)) +
                        ",\"clamped\":" + json_values(form.clamped) + "}");
    } catch (const UsageError& error) {
        return answered("{\"error\":" + json_string(error.message) +
                        ",\"key\":" + json_string(failing_control_key(values)) + "}");
    }
}

// {"values": {"key": "text", ...}} or {"error": "..."}.
EMSCRIPTEN_KEEPALIVE const char* velmora_controls_from_settings(const char* settings) {
    try {
        return answered("{\"values\":" + json_values(control_values(decode_settings(settings))) + "}");
    } catch (const UsageError& error) {
        return answered("{\"error\":" + json_string(error.message) + "}");
    }
}

EMSCRIPTEN_KEEPALIVE const char* velmora_run(const char* archive, const char* settings, const char* seed, int backup,
                                             int dry_run, int race) {
    PageRequest request;
    request.race = race != 0;
    request.archive = archive;
    request.settings = settings;
    request.seed = seed;
    request.backup = backup != 0;
    request.dry_run = dry_run != 0;
    return kept([&request] { return run_in_page(request); });
}

EMSCRIPTEN_KEEPALIVE const char* velmora_patch(const char* archive, const char* settings, const char* seed,
                                               const char* game_id, const char* disc_path, int race) {
    PageRequest request;
    request.race = race != 0;
    request.archive = archive;
    request.settings = settings;
    request.seed = seed;
    request.patch = true;
    request.game_id = game_id;
    request.disc_path = disc_path;
    return kept([&request] { return run_in_page(request); });
}

EMSCRIPTEN_KEEPALIVE const char* velmora_restore(const char* archive) {
    return kept([archive] { return restore_in_page(archive); });
}

EMSCRIPTEN_KEEPALIVE const char* velmora_check(const char* archive) {
    return kept([archive] { return check_in_page(archive); });
}

// The bytes of the last run's file number `index` (in the order of its
// answer's "files"), which stay where they are until the next run.
EMSCRIPTEN_KEEPALIVE const char* velmora_file_data(int index) {
    return last_result.files.at(static_cast<std::size_t>(index)).bytes.data();
}

// {"ok": true, "holds": "...", "record": ..., "backup": ...} or {"ok": false, "error": "...", ...}.
EMSCRIPTEN_KEEPALIVE const char* velmora_inspect(const char* archive) {
    const PageInspection inspection = inspect_in_page(archive);
    return answered(std::string("{\"ok\":") + (inspection.ok ? "true" : "false") +
                    ",\"error\":" + json_string(inspection.error) + ",\"holds\":" + json_string(inspection.holds) +
                    ",\"record\":" + (inspection.has_record ? "true" : "false") +
                    ",\"backup\":" + (inspection.has_backup ? "true" : "false") + "}");
}

// The folder, handed in before each call above; its steps and files after.
EMSCRIPTEN_KEEPALIVE void velmora_clear_folder() { platform::browser::clear_folder(); }

EMSCRIPTEN_KEEPALIVE void velmora_add_file(const char* name, double size, double modified, int handed) {
    platform::browser::add_file(name, static_cast<std::int64_t>(size), static_cast<std::int64_t>(modified), handed);
}

EMSCRIPTEN_KEEPALIVE void velmora_add_folder(const char* name) { platform::browser::add_folder(name); }

EMSCRIPTEN_KEEPALIVE void velmora_set_lock_held(int held) { platform::browser::set_lock_held(held != 0); }

EMSCRIPTEN_KEEPALIVE const char* velmora_steps() { return answered(platform::browser::steps_json()); }

EMSCRIPTEN_KEEPALIVE const char* velmora_pieces(const char* name) {
    return answered(platform::browser::pieces_json(name));
}

}  // extern "C"
