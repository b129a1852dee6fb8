// The report page: a header about the run, then one section per area with,
// for each of its tables, the charts and a table of every record with its old
// and new values. Built as one string in one pass; a full run's page is about
// a megabyte.
#include <string>
#include <string_view>
#include <utility>

#include "report/charts.h"
#include "report/escape.h"
#include "report/numbers.h"
#include "report/page_assets.h"
#include "report/report.h"
#include "report/table_layout.h"

namespace {

// Carries its own spaces and goes into a cell unescaped, since it holds no character that HTML
// treats specially.
constexpr std::string_view ARROW = " \xE2\x86\x92 ";  // U+2192

std::string record_count(std::size_t count) {
    return count == 1 ? "1 record" : std::to_string(count) + " records";
}

// The charset stands before the title because the title already holds a dash outside ASCII. The
// style sheet is appended raw: a browser does not decode entities inside a style element, so
// escaping it would break the CSS. The seed does need escaping, as it may hold any bytes.
void append_head(std::string& page, const ReportHeader& header) {
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>Velmora randomizer report \xE2\x80\x94 seed ";
    append_html_text(page, header.seed);
    page += "</title>\n<style>";
    page += PAGE_STYLE;
    page += "</style>\n</head>\n<body>\n";
}

// The term is written as it is and must therefore be ready-made HTML text; the value is escaped
// here, so callers pass it raw.
void append_fact(std::string& page, std::string_view term, std::string_view value, bool code) {
    page += "<dt>";
    page += term;
    page += "</dt><dd>";
    if (code) page += "<code>";
    append_html_text(page, value);
    if (code) page += "</code>";
    page += "</dd>\n";
}

// The leading space keeps one setting apart from the next, and the first from the area's title, as
// spans add no gap of their own.
void append_setting(std::string& page, std::string_view label, std::string_view value) {
    page += " <span class=\"setting\">";
    append_html_text(page, label);
    page += ": <b>";
    append_html_text(page, value);
    page += "</b></span>";
}

// One line per area: on or off and, when on, its values.
void append_readable_settings(std::string& page, const ReadableSettings& settings) {
    page += "<ul class=\"settings\" aria-label=\"Settings\">\n";
    for (const ReadableArea& area : settings.areas) {
        page += "<li><strong>";
        append_html_text(page, area.title);
        page += "</strong>";
        for (const ReadableSetting& setting : area.settings) append_setting(page, setting.label, setting.value);
        page += "</li>\n";
    }
    // Exploits belong to no entry of settings.areas, so they get a line of their own, which is
    // there even when the list of areas is empty.
    page += "<li><strong>Exploits</strong>";
    append_setting(page, "Allowed", readable_flag(settings.exploits));
    page += "</li>\n</ul>\n";
}

// Writes the facts, the settings and then links to every area and table. The links work only while
// this numbering matches the ids that report_html and append_table give out: areas count from 1,
// and tables count from 1 through the whole page in the same order. With two tables in the first
// area, the second area's first table is #table-3.
void append_run_header(std::string& page, const ReportHeader& header, const std::vector<AreaTables>& areas) {
    page += "<header>\n<h1>Velmora randomizer report</h1>\n<dl class=\"run\">\n";
    append_fact(page, "Seed", header.seed, true);
    append_fact(page, "Settings", header.settings, true);
    append_fact(page, "Check", header.check_code, true);
    append_fact(page, "Version", header.version, false);
    append_fact(page, "Archive", header.archive_name, false);
    append_fact(page, "Tables digest", header.tables_digest, true);
    page += "</dl>\n";
    append_readable_settings(page, header.readable);
    // With no areas there is nothing to link to or explain, so the header element is closed here
    // and the navigation and legend are left out.
    if (areas.empty()) {
        page += "<p class=\"empty\">No area was randomized.</p>\n</header>\n";
        return;
    }
    page += "<nav aria-label=\"Areas and tables\"><ul>\n";
    int table_number = 0;
    for (std::size_t a = 0; a < areas.size(); ++a) {
        page += "<li><a href=\"#area-" + std::to_string(a + 1) + "\">";
        append_html_text(page, areas[a].area);
        page += "</a>:";
        for (const TableChanges* table : areas[a].tables) {
            // Comparing with the front pointer finds the first table, which follows the colon
            // after a space; later ones follow a comma.
            page += table == areas[a].tables.front() ? " " : ", ";
            page += "<a href=\"#table-" + std::to_string(++table_number) + "\">";
            append_html_text(page, table->table);
            page += "</a> (" + std::to_string(table->records.size()) + ")";
        }
        page += "</li>\n";
    }
    // The sentence about sorting carries the hidden attribute, so it stays out of sight where no
    // script runs and sorting would not work.
    page += "</ul></nav>\n"
            "<p class=\"legend\">Each cell shows the old value \xE2\x86\x92 the new one and the change: "
            "<span class=\"up\">up</span>, <span class=\"down\">down</span> or "
            "<span class=\"same\">the same</span>; an id or item table that changed is "
            "<span class=\"changed\">blue</span>. The values are the change log's, HP as the game shows it; "
            "an id is followed by the name the archive's tables give it, an item by its item table in brackets; "
            "an id that they do not name says what it is: \"field magic 91\", \"item 0 (table 131)\"."
            "<span data-js hidden> Click a column's heading to sort by its new values.</span></p>\n"
            "</header>\n";
}

// An item with its item table in one cell: "46 Iron Lance (1 Weapons)". A
// table without a name (4, 128 to 135) has no names for its items either:
// such an item says what it is, "item 0 (table 131)".
std::string item_text(const ValueChange& item, const ValueChange& table, bool after) {
    // The id, the table's number and both names are taken from the same side of the change. Mixing
    // sides would name an old item out of a new table.
    const double id = after ? item.after : item.before;
    const double number = after ? table.after : table.before;
    const std::string& table_name = after ? table.after_name : table.before_name;
    if (table_name.empty()) return "item " + number_text(id, false) + " (table " + number_text(number, false) + ")";
    return named_value(id, after ? item.after_name : item.before_name) + " (" + named_value(number, table_name) +
           ")";
}

// What a shop's slot sells, by the kind of stock it is in ("Field Magic"),
// for an id that the archive's tables do not name: "field magic 91".
std::string unnamed_stock(const std::string& kind, double id) {
    // The kind must match a record's name letter for letter. A kind that is not listed falls
    // through to the bare number, "91".
    static constexpr std::pair<std::string_view, std::string_view> ONE_OF[] = {
        {"Weapons", "weapon"},
        {"Shields", "shield"},
        {"Items", "item"},
        {"Field Magic", "field magic"},
        {"Offense Magic", "offense magic"},
        {"Defense Magic", "defense magic"},
    };
    for (const auto& [stock, one] : ONE_OF)
        if (kind == stock) return std::string(one) + " " + number_text(id, false);
    return number_text(id, false);
}

// `item_table` is the table of the item in `value`, shown in the same cell.
void append_cell(std::string& page, const ValueChange* value, ColumnKind kind, const ValueChange* item_table) {
    // A record without a value in this column still gets a cell; leaving it out would shift the
    // rest of the row to the left.
    if (!value) {
        page += "<td class=\"none\"></td>";
        return;
    }
    const char* direction = value->after > value->before   ? "up"
                            : value->after < value->before ? "down"
                                                           : "same";
    // The same id in another item table is another item: id 5 moving from table 1 to table 2
    // counts as a change although the id stays 5.
    const bool table_changed = item_table && item_table->after != item_table->before;
    // A higher id is not a better one, so identifiers swap up and down for one "changed" mark. An
    // unchanged id keeps "same".
    if (is_identifier(kind) && (value->after != value->before || table_changed)) direction = "changed";
    page += "<td class=\"";
    page += direction;
    // The cell's text begins with the old value, so the new one is also put in an attribute as a
    // bare number for sorting. For an item this is the id without its table.
    page += "\" data-new=\"";
    const std::string after = number_text(value->after, value->decimal);
    page += after;
    page += "\">";
    // The item case must come before the named one: an item's own names do not tell which table it
    // is from, and item_text adds that.
    if (item_table) {
        append_html_text(page, item_text(*value, *item_table, false));
        page += ARROW;
        append_html_text(page, item_text(*value, *item_table, true));
    } else if (value->named) {
        append_html_text(page, named_value(value->before, value->before_name));
        page += ARROW;
        append_html_text(page, named_value(value->after, value->after_name));
    } else {
        page += number_text(value->before, value->decimal);
        page += ARROW;
        page += after;
    }
    // A difference between two ids means nothing, so identifiers get no delta.
    if (!is_identifier(kind)) {
        page += " <span class=\"delta\">";
        page += change_text(value->before, value->after, value->decimal);
        page += "</span>";
    }
    page += "</td>";
}

// A shop's stock as the game lists it: one line per slot, the id and its name.
void append_stock(std::string& page, const RecordChange& record, bool after) {
    // Called twice for a shop's row, once for each side. Slots keep the order of record.values, so
    // the two lists can be read line against line.
    page += "<td class=\"key\"><ol class=\"stock\">";
    for (const ValueChange& slot : record.values) {
        const bool changed = slot.after != slot.before;
        // Changed slots are marked in the After list alone; the Before list stays plain.
        page += after && changed ? "<li class=\"changed\">" : "<li>";
        const double id = after ? slot.after : slot.before;
        const std::string& name = after ? slot.after_name : slot.before_name;
        append_html_text(page, name.empty() ? unnamed_stock(record.name, id) : named_value(id, name));
        page += "</li>";
    }
    page += "</ol></td>";
}

// Takes over inside the heading row that append_table has opened with its "Shop" cell, and closes
// that row and the head. The table body is left open for append_table to close.
void append_shop_rows(std::string& page, const TableChanges& table) {
    page += "<th scope=\"col\" class=\"key\" data-sort=\"text\">Stock</th>"
            "<th scope=\"col\" class=\"key\" data-sort=\"text\">Before</th>"
            "<th scope=\"col\" class=\"key\" data-sort=\"text\">After</th>"
            "</tr></thead>\n<tbody>\n";
    for (const RecordChange& record : table.records) {
        page += "<tr><td class=\"key\">";
        append_html_text(page, record.id);
        page += "</td><td class=\"key\">";
        append_html_text(page, record.name);
        page += "</td>";
        append_stock(page, record, false);
        append_stock(page, record, true);
        page += "</tr>\n";
    }
}

// Writes one table's section: title, charts, then the rows. kinds and item_tables run parallel to
// columns, so an index into one is good for the others. The number must be the one the navigation
// gave this table, since the section's id is built from it.
void append_table(std::string& page, const std::string& area, const TableChanges& table, int number) {
    const std::vector<std::string> columns = table_columns(table);
    std::vector<ColumnKind> kinds;
    bool names = false, shop = false;
    for (const std::string& column : columns) {
        kinds.push_back(column_kind(column));
        // A single shop slot column is enough to switch the whole table to the shop layout, which
        // has one row for each record and its slots as lists.
        shop = shop || kinds.back() == ColumnKind::shop_slot;
    }
    // The name column appears when at least one record has a name; records without one then show
    // an empty cell.
    for (const RecordChange& record : table.records) names = names || !record.name.empty();

    const std::string id = "table-" + std::to_string(number);
    page += "<section class=\"game-table\" id=\"" + id + "\" aria-labelledby=\"" + id + "-title\">\n";
    page += "<h3 id=\"" + id + "-title\">";
    append_html_text(page, table.table);
    page += " <span class=\"count\" data-total=\"" + std::to_string(table.records.size()) + "\">" +
            record_count(table.records.size()) + "</span></h3>\n";
    if (table.records.empty())
        page += "<p class=\"empty\">No record of this table was found in the archive.</p>\n";

    // The charts are collected apart first, so that the div around them is written only when there
    // is at least one.
    std::string charts;
    if (append_table_charts(charts, table, columns) > 0)
        page.append("<div class=\"charts\">\n").append(charts).append("</div>\n");

    page += "<div class=\"table-wrap\"><table class=\"changes\" data-area=\"";
    append_html_text(page, area);
    page += "\" data-table=\"";
    append_html_text(page, table.table);
    page += "\">\n<thead><tr><th scope=\"col\" class=\"key\" data-sort=\"text\">";
    page += shop ? "Shop" : "ID";
    page += "</th>";
    if (shop) {
        append_shop_rows(page, table);
        page += "</tbody></table></div>\n</section>\n";
        return;
    }
    if (names) page += "<th scope=\"col\" class=\"key\" data-sort=\"text\">Name</th>";
    // An item's table goes into the item's own cell: a loot space of five
    // items then has five columns, narrow enough for a printed page.
    std::vector<std::size_t> item_tables(columns.size(), columns.size());
    // Pairs each item column with its table column by label: "Item 1" goes with "Item 1 Table". An
    // entry equal to columns.size() means that no table was found. Table columns get no heading
    // here, and the row loop below must skip the same ones or cells would stand under the wrong
    // headings.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (kinds[c] == ColumnKind::item_table) continue;
        for (std::size_t t = 0; t < columns.size(); ++t)
            if (kinds[c] == ColumnKind::item && columns[t] == columns[c] + " Table") item_tables[c] = t;
        page += "<th scope=\"col\" data-sort=\"number\">";
        append_html_text(page, columns[c]);
        page += "</th>";
    }
    page += "</tr></thead>\n<tbody>\n";
    for (const RecordChange& record : table.records) {
        page += "<tr><td class=\"key\">";
        append_html_text(page, record.id);
        page += "</td>";
        if (names) {
            page += "<td class=\"key\">";
            append_html_text(page, record.name);
            page += "</td>";
        }
        const auto cells = record_cells(record, columns);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (kinds[c] == ColumnKind::item_table) continue;
            // The entry for "no table" lies past the last cell and gives null here. A record that
            // has no value in the table column gives null too, and the item is then shown without
            // a table.
            const ValueChange* item_table = item_tables[c] < cells.size() ? cells[item_tables[c]] : nullptr;
            append_cell(page, cells[c], kinds[c], item_table);
        }
        page += "</tr>\n";
    }
    page += "</tbody></table></div>\n</section>\n";
}

}  // namespace

// The result is plain text, not HTML: callers on the page escape it, since the name comes from the
// archive's tables.
std::string named_value(double value, const std::string& name) {
    std::string text = number_text(value, false);
    if (!name.empty()) text += " " + name;
    return text;
}

std::string report_html(const ReportHeader& header, const RunChanges& changes) {
    const std::vector<AreaTables> areas = group_by_area(changes);
    // Counts the values for a guess at the page's size: 10,000 values reserve 32,768 + 960,000 =
    // 992,768 bytes. A wrong guess costs time or memory but never cuts the page, as the string
    // still grows.
    std::size_t values = 0;
    for (const TableChanges& table : changes)
        for (const RecordChange& record : table.records) values += record.values.size();
    std::string page;
    page.reserve(32768 + values * 96);

    append_head(page, header);
    append_run_header(page, header, areas);
    page += "<main>\n";
    // Runs on through all areas and is not reset for each, as in append_run_header.
    int table_number = 0;
    for (std::size_t a = 0; a < areas.size(); ++a) {
        const std::string id = "area-" + std::to_string(a + 1);
        page += "<section class=\"area\" id=\"" + id + "\" aria-labelledby=\"" + id + "-title\">\n";
        page += "<h2 id=\"" + id + "-title\">";
        append_html_text(page, areas[a].area);
        // Hidden like the hint on sorting, because a filter box does nothing without the script.
        page += "</h2>\n<p class=\"filter\" data-js hidden><label>Show only the records whose ID or name "
                "holds <input type=\"search\" data-filter autocomplete=\"off\"></label></p>\n";
        for (const TableChanges* table : areas[a].tables)
            append_table(page, std::string(areas[a].area), *table, ++table_number);
        page += "</section>\n";
    }
    page += "</main>\n<script>";
    // The script comes last, when the elements above it have been parsed. It goes in raw, so its
    // text must not hold a closing script tag, which would end it early.
    page += PAGE_SCRIPT;
    page += "</script>\n</body>\n</html>\n";
    return page;
}
