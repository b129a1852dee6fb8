// Box plots of a table's amounts: for each price or stat, the spread of the
// values before the run above the spread after it, on one axis.
#include <algorithm>
#include <cmath>
#include <string>

#include "report/chart_parts.h"
#include "report/numbers.h"
#include "report/svg.h"

namespace {

// Minimum, quartiles and maximum; quartiles interpolated between the sorted
// values as spreadsheets do.
struct Spread {
    double min, q1, median, q3, max;
};

Spread spread_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double fraction) {
        const double position = fraction * static_cast<double>(values.size() - 1);
        const auto below = static_cast<std::size_t>(std::floor(position));
        const std::size_t above = std::min(below + 1, values.size() - 1);
        const double part = position - static_cast<double>(below);
        return values[below] + (values[above] - values[below]) * part;
    };
    return {values.front(), at(0.25), at(0.5), at(0.75), values.back()};
}

std::string spread_words(const Spread& s, bool decimal) {
    return "min " + number_text(s.min, decimal) + ", median " + number_text(s.median, decimal) +
           ", max " + number_text(s.max, decimal);
}

constexpr double PLOT_LEFT = 130, PLOT_RIGHT = 700;
constexpr double ROW_HEIGHT = 58;

// The axis of one value. Prices drawn afresh run from tens to millions, so a
// value that is always positive and spans three decades or more gets a
// logarithmic axis; everything else a linear one.
struct Scale {
    double low, high;
    bool logarithmic;

    static Scale fitting(double low, double high) {
        if (!(high > low)) return {low - 1, high + 1, false};  // one value only: room on both sides
        return {low, high, low > 0 && high / low >= 1000};
    }

    double x(double value) const {
        const double part = logarithmic ? std::log10(value / low) / std::log10(high / low)
                                        : (value - low) / (high - low);
        return PLOT_LEFT + part * (PLOT_RIGHT - PLOT_LEFT);
    }
};

void box(std::string& out, const Spread& s, double centre, const Scale& scale, std::string_view fill,
         std::string_view stroke) {
    const auto at = [&](double value) { return scale.x(value); };
    svg::line(out, at(s.min), centre, at(s.max), centre, stroke);
    svg::line(out, at(s.min), centre - 4, at(s.min), centre + 4, stroke);
    svg::line(out, at(s.max), centre - 4, at(s.max), centre + 4, stroke);
    svg::rect(out, at(s.q1), centre - 6, std::max(1.5, at(s.q3) - at(s.q1)), 12, fill, stroke);
    svg::line(out, at(s.median), centre - 6, at(s.median), centre + 6, stroke, 2.5);
}

// A power of ten as a short label: 100, 10k, 1M.
std::string power_label(int exponent) {
    static constexpr const char* MANTISSA[] = {"1", "10", "100"};
    static constexpr const char* SUFFIX[] = {"", "k", "M", "G"};
    if (exponent < 0 || exponent > 11) return "1e" + std::to_string(exponent);
    return std::string(MANTISSA[exponent % 3]) + SUFFIX[exponent / 3];
}

// The axis line with its two ends labelled, and between them zero (linear)
// or the powers of ten (logarithmic) where their labels have room.
void axis(std::string& out, const Scale& scale, double top, double y, bool decimal) {
    svg::line(out, PLOT_LEFT, y, PLOT_RIGHT, y, "#9ca3af");
    svg::text(out, PLOT_LEFT, y + 12, "start", 10, number_text(scale.low, decimal));
    svg::text(out, PLOT_RIGHT, y + 12, "end", 10, number_text(scale.high, decimal));
    const auto mark = [&](double value, const std::string& label) {
        const double x = scale.x(value);
        if (x - PLOT_LEFT < 40 || PLOT_RIGHT - x < 40) return;
        svg::line(out, x, top + 2, x, y + 3, "#e5e7eb");
        svg::text(out, x, y + 12, "middle", 10, label);
    };
    if (!scale.logarithmic) {
        if (scale.low < 0 && scale.high > 0) mark(0, "0");
        return;
    }
    for (int exponent = static_cast<int>(std::ceil(std::log10(scale.low)));
         exponent <= static_cast<int>(std::floor(std::log10(scale.high))); ++exponent)
        mark(std::pow(10.0, exponent), power_label(exponent));
    svg::text(out, PLOT_LEFT - 10, y + 12, "end", 9, "log scale");
}

}  // namespace

void append_spread_chart(std::string& out, const TableChanges& table,
                         const std::vector<ChartColumn>& amounts) {
    const int height = static_cast<int>(svg::TOP + ROW_HEIGHT * static_cast<double>(amounts.size()) + 4);
    std::string description;
    for (const ChartColumn& column : amounts)
        description += column.label + ": before " + spread_words(spread_of(column.before), column.decimal) +
                       "; after " + spread_words(spread_of(column.after), column.decimal) + ". ";
    const std::string title = table.table + ": spread of each value, before and after";
    svg::open(out, height, title, description);
    svg::heading(out, title, PLOT_LEFT);

    for (std::size_t i = 0; i < amounts.size(); ++i) {
        const ChartColumn& column = amounts[i];
        const double top = svg::TOP + ROW_HEIGHT * static_cast<double>(i);
        const Spread before = spread_of(column.before), after = spread_of(column.after);
        const Scale scale =
            Scale::fitting(std::min(before.min, after.min), std::max(before.max, after.max));
        svg::text(out, PLOT_LEFT - 10, top + 24, "end", 12, column.label);
        // The axis first, so that its grid lines stay behind the boxes.
        axis(out, scale, top, top + 40, column.decimal);
        box(out, before, top + 12, scale, svg::BEFORE_FILL, svg::BEFORE_STROKE);
        box(out, after, top + 28, scale, svg::AFTER_FILL, svg::AFTER_STROKE);
    }
    svg::close(out);
}

