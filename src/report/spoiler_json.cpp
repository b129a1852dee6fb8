// The spoiler file: the report's data as JSON for trackers and other tools,
// in the shape docs/spoiler-schema.json describes. Written by hand (the tool
// only ever writes JSON, never reads it), two spaces of indent, one value
// change a line.
#include <cmath>
#include <string>

#include "report/escape.h"
#include "report/numbers.h"
#include "report/report.h"
#include "report/table_layout.h"

namespace {

constexpr int SCHEMA_VERSION = 1;

// JSON has no text for infinities or NaN; the schema allows null there. No
// table of the game can produce one.
void append_json_number(std::string& out, double value, bool decimal) {
    out += std::isfinite(value) ? number_text(value, decimal) : "null";
}

// Ends with a comma, so another member must follow in the same object. That is why "values" and
// "areas", written without this function, come last in theirs.
void append_member(std::string& out, std::string_view indent, std::string_view key, std::string_view text) {
    out += indent;
    append_json_string(out, key);
    out += ": ";
    append_json_string(out, text);
    out += ",\n";
}

// Leaves out the newline and comma after the closing brace, as only the caller knows whether
// another record follows.
void append_record(std::string& out, const RecordChange& record) {
    out += "            {\n";
    append_member(out, "              ", "id", record.id);
    append_member(out, "              ", "name", record.name);
    out += "              \"values\": [";
    for (std::size_t v = 0; v < record.values.size(); ++v) {
        const ValueChange& value = record.values[v];
        // The separator goes before an item, not after it, so the last one has no trailing comma,
        // which JSON forbids. The other lists here do the same.
        out += v == 0 ? "\n" : ",\n";
        out += "                {\"label\": ";
        append_json_string(out, value.label);
        out += ", \"before\": ";
        append_json_number(out, value.before, value.decimal);
        out += ", \"after\": ";
        append_json_number(out, value.after, value.decimal);
        // The two name members are there only for a named value. Either may be an empty string,
        // where the page would show the bare id.
        if (value.named) {
            out += ", \"before_name\": ";
            append_json_string(out, value.before_name);
            out += ", \"after_name\": ";
            append_json_string(out, value.after_name);
        }
        out += "}";
    }
    // An empty list closes on the line it opened on, as "[]".
    out += record.values.empty() ? "]\n" : "\n              ]\n";
    out += "            }";
}

// The settings spelled out, keyed as a settings file keys them; decimals
// are strings so that every reader shows them as the change log does.
void append_readable_settings(std::string& out, const ReadableSettings& settings) {
    out += "  \"readable_settings\": {\n";
    for (const ReadableArea& area : settings.areas) {
        out += "    ";
        append_json_string(out, area.key);
        out += ": {";
        for (std::size_t i = 0; i < area.settings.size(); ++i) {
            const ReadableSetting& setting = area.settings[i];
            out += i == 0 ? "" : ", ";
            append_json_string(out, setting.key);
            out += ": ";
            switch (setting.kind) {
                // A flag arrives as the text the page shows, so it is compared with the text for
                // true; any other text becomes false.
                case SettingKind::flag: out += setting.value == readable_flag(true) ? "true" : "false"; break;
                // Written without quotes or checks, so the value must already be a valid JSON
                // number.
                case SettingKind::whole_number: out += setting.value; break;
                case SettingKind::decimal: append_json_string(out, setting.value); break;
            }
        }
        // The comma is right after the last area too, because "exploits" follows in the same
        // object.
        out += "},\n";
    }
    out += "    \"exploits\": ";
    out += settings.exploits ? "true" : "false";
    out += "\n  },\n";
}

// The indentation is fixed for the depth at which spoiler_json places a table; it does not affect
// the data.
void append_table(std::string& out, const TableChanges& table) {
    out += "        {\n          \"table\": ";
    append_json_string(out, table.table);
    out += ",\n          \"records\": [";
    for (std::size_t r = 0; r < table.records.size(); ++r) {
        out += r == 0 ? "\n" : ",\n";
        append_record(out, table.records[r]);
    }
    out += table.records.empty() ? "]\n" : "\n          ]\n";
    out += "        }";
}

}  // namespace

// Writes the run's facts in a fixed order and then nests areas, tables and records, grouped by
// group_by_area just as the page is.
std::string spoiler_json(const ReportHeader& header, const RunChanges& changes) {
    std::string out;
    // Each record counts as four values more, for its braces, id and name. A thousand records of
    // five values reserve 1,024 + 9,000 * 64 = 577,024 bytes; the string grows if that is too
    // little.
    std::size_t values = 0;
    for (const TableChanges& table : changes)
        for (const RecordChange& record : table.records) values += record.values.size() + 4;
    out.reserve(1024 + values * 64);

    out += "{\n  \"schema_version\": " + std::to_string(SCHEMA_VERSION) + ",\n";
    append_member(out, "  ", "tool", "velmora-randomizer");
    append_member(out, "  ", "version", header.version);
    append_member(out, "  ", "seed", header.seed);
    append_member(out, "  ", "settings", header.settings);
    append_readable_settings(out, header.readable);
    append_member(out, "  ", "check_code", header.check_code);
    append_member(out, "  ", "archive", header.archive_name);
    append_member(out, "  ", "tables_digest", header.tables_digest);
    out += "  \"areas\": [";
    const std::vector<AreaTables> areas = group_by_area(changes);
    for (std::size_t a = 0; a < areas.size(); ++a) {
        out += a == 0 ? "\n" : ",\n";
        out += "    {\n      \"area\": ";
        append_json_string(out, areas[a].area);
        out += ",\n      \"tables\": [";
        for (std::size_t t = 0; t < areas[a].tables.size(); ++t) {
            out += t == 0 ? "\n" : ",\n";
            append_table(out, *areas[a].tables[t]);
        }
        out += "\n      ]\n    }";
    }
    // This closes the list and the whole object. A run without areas still gives a complete file,
    // with "areas": [].
    out += areas.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
