// Bar charts of counts, before and after side by side: the ids in shop
// stock, the item tables of drops, the drop chances.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "report/chart_parts.h"
#include "report/svg.h"

namespace {

// One panel of a bar chart: a pair of bars, before and after, per category.
struct BarPanel {
    std::string heading;
    std::string axis_label;
    std::vector<std::string> categories;
    // Both must be as long as `categories`: append_bar_chart indexes all three with the same
    // number.
    std::vector<int> before, after;  // one count per category
};

constexpr double BAR_LEFT = 50, BAR_RIGHT = 700;
// Measured from a panel's top, the heading sits at 14, the bars fill 26 to 98, the category labels
// sit at 111 and the axis label at 125. Moving one of these offsets in append_bar_chart may need a
// new height here.
constexpr double PANEL_HEIGHT = 132;

// Draws the panels one below the other in a single SVG. The description is built first, because
// svg::open takes it together with the height.
void append_bar_chart(std::string& out, std::string_view title, const std::vector<BarPanel>& panels) {
    std::string description;
    for (const BarPanel& panel : panels) {
        description += panel.heading + ". Before:";
        // Zero counts are left out of the words, so a panel with filled gaps or empty bins lists
        // only what is there, such as "Before: 3 (2) 7 (1)".
        for (std::size_t c = 0; c < panel.categories.size(); ++c)
            if (panel.before[c] > 0)
                description += " " + panel.categories[c] + " (" + std::to_string(panel.before[c]) + ")";
        description += ". After:";
        for (std::size_t c = 0; c < panel.categories.size(); ++c)
            if (panel.after[c] > 0)
                description += " " + panel.categories[c] + " (" + std::to_string(panel.after[c]) + ")";
        description += ". ";
    }
    const int height = static_cast<int>(svg::TOP + PANEL_HEIGHT * static_cast<double>(panels.size()) + 4);
    svg::open(out, height, title, description);
    svg::heading(out, title, BAR_LEFT);

    for (std::size_t p = 0; p < panels.size(); ++p) {
        const BarPanel& panel = panels[p];
        const double top = svg::TOP + PANEL_HEIGHT * static_cast<double>(p);
        const double base = top + 98, tallest = 72;
        svg::text(out, BAR_LEFT, top + 14, "start", 12, panel.heading, true);
        // The tallest bar of either side sets the panel's scale, so before and after compare
        // directly, while each panel has a scale of its own. Starting at 1 keeps the division by
        // `most` below valid when no count is above zero.
        int most = 1;
        for (std::size_t c = 0; c < panel.categories.size(); ++c)
            most = std::max({most, panel.before[c], panel.after[c]});
        svg::line(out, BAR_LEFT, base, BAR_RIGHT, base, "#6b7280");
        svg::line(out, BAR_LEFT, base - tallest, BAR_LEFT, base, "#6b7280");
        svg::text(out, BAR_LEFT - 6, base - tallest + 4, "end", 10, std::to_string(most));
        svg::text(out, BAR_LEFT - 6, base + 4, "end", 10, "0");

        // At least one slot, so that a panel without categories does not divide by zero.
        const auto slots = static_cast<double>(std::max<std::size_t>(1, panel.categories.size()));
        const double width = (BAR_RIGHT - BAR_LEFT) / slots;
        // Every k-th category is labelled, k chosen so that labels do not touch.
        int every = 1;
        // Takes the first step that leaves 24 units between labels, or 100 if none does. With 100
        // categories a slot is 650 / 100 = 6.5 wide: steps 1 and 2 give 6.5 and 13, step 5 gives
        // 32.5, so every fifth category is labelled.
        for (int step : {1, 2, 5, 10, 20, 50, 100}) {
            every = step;
            if (width * step >= 24) break;
        }
        for (std::size_t c = 0; c < panel.categories.size(); ++c) {
            const double left = BAR_LEFT + width * static_cast<double>(c);
            const auto bar = [&](int count, double offset, std::string_view fill, std::string_view stroke) {
                // Without this, a zero count would still add a rectangle of no height, whose
                // outline could show on the axis.
                if (count == 0) return;
                // `tallest` is a double, so this is not integer division: a count of 3 where
                // `most` is 4 gives 72 * 3 / 4 = 54.
                const double h = tallest * count / most;
                svg::rect(out, left + width * offset, base - h, width * 0.4, h, fill, stroke);
            };
            // The two bars cover 0.1 to 0.5 and 0.5 to 0.9 of the slot: they touch each other, and
            // a fifth of a slot separates them from the next pair.
            bar(panel.before[c], 0.1, svg::BEFORE_FILL, svg::BEFORE_STROKE);
            bar(panel.after[c], 0.5, svg::AFTER_FILL, svg::AFTER_STROKE);
            if (c % static_cast<std::size_t>(every) == 0)
                svg::text(out, left + width / 2, base + 13, "middle", 10, panel.categories[c]);
        }
        svg::text(out, (BAR_LEFT + BAR_RIGHT) / 2, base + 27, "middle", 10, panel.axis_label);
    }
    svg::close(out);
}

using Counts = std::map<std::int64_t, std::pair<int, int>>;  // value -> before, after

// The values must be whole and fit an int64, as the cast would cut off a fraction and is undefined
// out of range; callers pass values that fits_chart accepted. A key new to the map starts at {0,
// 0}, so an id found only before still has an after count of 0.
Counts count_values(const std::vector<double>& before, const std::vector<double>& after) {
    Counts counts;
    for (double value : before) ++counts[static_cast<std::int64_t>(value)].first;
    for (double value : after) ++counts[static_cast<std::int64_t>(value)].second;
    return counts;
}

// One category per value counted; with `fill_gaps`, also the values between
// them that nobody holds, while they stay few enough to draw.
BarPanel count_panel(std::string heading, std::string axis_label, const Counts& counts, bool fill_gaps) {
    BarPanel panel{std::move(heading), std::move(axis_label), {}, {}, {}};
    const auto add = [&](std::int64_t value, std::pair<int, int> count) {
        panel.categories.push_back(std::to_string(value));
        panel.before.push_back(count.first);
        panel.after.push_back(count.second);
    };
    // An empty map has no first or last key to read below.
    if (counts.empty()) return panel;
    // The map is sorted by key, so its ends are the smallest and largest value.
    const std::int64_t first = counts.begin()->first, last = counts.rbegin()->first;
    // Subtracting as unsigned gives the true distance even where the signed difference would
    // overflow. Ids 3 and 258 are 255 apart and give 256 categories, gaps included; with 3 and 259
    // only the ids that are held get one.
    if (fill_gaps && static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first) < 256) {
        for (std::int64_t value = first; value <= last; ++value) {
            const auto found = counts.find(value);
            add(value, found == counts.end() ? std::pair{0, 0} : found->second);
        }
    } else {
        for (const auto& [value, count] : counts) add(value, count);
    }
    return panel;
}

// Takes a copy, since sorting reorders it. Equal values must be neighbours for std::unique to drop
// them: 5, 3, 5 becomes 3, 5, 5 and counts as 2.
std::size_t distinct(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return static_cast<std::size_t>(std::unique(values.begin(), values.end()) - values.begin());
}

// Shop stock: one panel per kind of stock ("Weapons", "Shields", ...), the
// record's name, since a weapon id and a shield id are different things. A
// shop table has two or three kinds; a table with more names than
// MAX_STOCK_KINDS does not name kinds, and all its slots share one panel.
constexpr std::size_t MAX_STOCK_KINDS = 6;

}  // namespace

// Goes through the records twice: first to number the names, because their count decides between
// one panel per name and a shared one, then to put the values into the panel chosen.
void append_stock_chart(std::string& out, const TableChanges& table,
                        const std::vector<std::string>& columns) {
    // The keys are views of the names inside `table`, so no name is copied; the records must
    // outlive the map.
    std::unordered_map<std::string_view, std::size_t> kind_of;
    std::vector<std::string> kinds;  // in first-seen order
    for (const RecordChange& record : table.records)
        if (kind_of.emplace(record.name, kinds.size()).second)
            kinds.push_back(record.name.empty() ? "Stock" : record.name);
    const bool by_kind = kinds.size() <= MAX_STOCK_KINDS;
    // From the seventh name on, the list shrinks to one entry, and every record below uses index 0
    // instead of its number in `kind_of`.
    if (!by_kind) kinds = {"All stock"};

    std::vector<std::pair<std::vector<double>, std::vector<double>>> values(kinds.size());
    for (const RecordChange& record : table.records) {
        // The first pass entered every name, so this lookup finds its key and never adds one.
        auto& [before, after] = values[by_kind ? kind_of[record.name] : 0];
        const auto cells = record_cells(record, columns);
        for (std::size_t c = 0; c < cells.size(); ++c)
            if (cells[c] && column_kind(columns[c]) == ColumnKind::shop_slot &&
                fits_chart(*cells[c], ColumnKind::shop_slot)) {
                before.push_back(cells[c]->before);
                after.push_back(cells[c]->after);
            }
    }
    std::vector<BarPanel> panels;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const auto& [before, after] = values[k];
        // Names whose records hold no drawable slot get no panel. Testing `before` is enough, as
        // both lists grow together.
        if (before.empty()) continue;
        panels.push_back(count_panel(kinds[k] + ": " + std::to_string(distinct(before)) +
                                         " different ids before, " + std::to_string(distinct(after)) +
                                         " after",
                                     "id in stock (bars: how many slots hold it)",
                                     count_values(before, after), true));
    }
    if (!panels.empty()) append_bar_chart(out, table.table + ": shop stock, before and after", panels);
}

// Pools all item table columns into one panel, so a record counts once for each such column in
// which it has a value.
void append_item_table_chart(std::string& out, const TableChanges& table,
                             const std::vector<ChartColumn>& tables) {
    std::vector<double> before, after;
    for (const ChartColumn& column : tables) {
        before.insert(before.end(), column.before.begin(), column.before.end());
        after.insert(after.end(), column.after.begin(), column.after.end());
    }
    // Item tables are numbered 1-8 and 128-135: only the ones in use get a bar.
    const BarPanel panel = count_panel("Items by the item table they come from", "item table",
                                       count_values(before, after), false);
    append_bar_chart(out, table.table + ": item tables, before and after", {panel});
}

// Chances run from 0 to 100 percent: bins of 5, the last one 100 alone.
void append_chance_chart(std::string& out, const TableChanges& table,
                         const std::vector<ChartColumn>& chances) {
    std::vector<BarPanel> panels;
    for (const ChartColumn& column : chances) {
        // The 21 bins are labelled by their lower edge: 0, 5, and so on up to 100. The heading
        // counts the records that have a value in this column, which can be fewer than the table
        // holds.
        BarPanel panel{column.label + " of " + std::to_string(column.before.size()) + " records",
                       "drop chance in percent (bins of 5)", {}, std::vector<int>(21), std::vector<int>(21)};
        for (int bin = 0; bin <= 20; ++bin) panel.categories.push_back(std::to_string(bin * 5));
        // A chance of 12.5 gives 2.5, rounded down to bin 2, labelled "10"; 99.9 lands in bin 19
        // and 100 in bin 20. Values below 0 go to the first bin and those above 100 to the last.
        // The clamp comes before the cast, because a negative or huge double has no valid
        // std::size_t and would index outside the 21 counts.
        const auto bin_of = [](double chance) {
            return static_cast<std::size_t>(std::clamp(std::floor(chance / 5), 0.0, 20.0));
        };
        for (double chance : column.before) ++panel.before[bin_of(chance)];
        for (double chance : column.after) ++panel.after[bin_of(chance)];
        panels.push_back(std::move(panel));
    }
    append_bar_chart(out, table.table + ": drop chances, before and after", panels);
}

