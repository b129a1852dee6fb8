// The few SVG elements the report's charts are drawn with, written as text.
// Every text that goes into a chart is escaped here. A chart opens with a
// <title> and a <desc>, which screen readers read and browsers show as a tip.
#pragma once

#include <string>
#include <string_view>

namespace svg {

inline constexpr int WIDTH = 720;
inline constexpr double TOP = 48;  // where a chart's body starts, below its heading
inline constexpr std::string_view BEFORE_FILL = "#d1d5db", BEFORE_STROKE = "#4b5563";
inline constexpr std::string_view AFTER_FILL = "#93c5fd", AFTER_STROKE = "#1d4ed8";

// An <svg> of WIDTH by `height`, with its title and description.
void open(std::string& out, int height, std::string_view title, std::string_view description);
void close(std::string& out);

void text(std::string& out, double x, double y, std::string_view anchor, int size, std::string_view content,
          bool bold = false);
void rect(std::string& out, double x, double y, double width, double height, std::string_view fill,
          std::string_view stroke);
void line(std::string& out, double x1, double y1, double x2, double y2, std::string_view stroke,
          double width = 1);

// The chart's title at its top, and under it the legend of the colours of
// the values before and after, from `legend_x` on.
void heading(std::string& out, std::string_view title, double legend_x);

}  // namespace svg
