/*
 * Builds a chart as SVG markup by appending to the caller's string, so shapes are painted in call
 * order and later ones cover earlier ones. A chart needs open first and close last, with the
 * shapes and texts between them. Coordinates share one formatter and written content is escaped,
 * while colours and anchors go into their attributes exactly as given.
 */
#include "report/svg.h"

#include "game/decimal_text.h"
#include "report/escape.h"

namespace svg {
namespace {

// A coordinate with one digit behind the point: finer than any screen needs.
std::string px(double value) { return fixed_text(value, 1); }

}  // namespace

// The viewBox repeats the width and height, so one drawing unit is one pixel unless a style
// resizes the chart.
void open(std::string& out, int height, std::string_view title, std::string_view description) {
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" class=\"chart\" width=\"";
    out += std::to_string(WIDTH) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 ";
    out += std::to_string(WIDTH) + " " + std::to_string(height) + "\">\n<title>";
    append_html_text(out, title);
    out += "</title>\n<desc>";
    append_html_text(out, description);
    out += "</desc>\n";
}

void close(std::string& out) { out += "</svg>\n"; }

// y is the baseline of the text, and the anchor decides whether its start, middle or end sits at
// x.
void text(std::string& out, double x, double y, std::string_view anchor, int size, std::string_view content,
          bool bold) {
    out += "<text x=\"" + px(x) + "\" y=\"" + px(y) + "\" text-anchor=\"";
    out += anchor;
    out += "\" font-size=\"" + std::to_string(size) + "\"";
    if (bold) out += " font-weight=\"bold\"";
    out += " fill=\"#111827\">";
    append_html_text(out, content);
    out += "</text>\n";
}

void rect(std::string& out, double x, double y, double width, double height, std::string_view fill,
          std::string_view stroke) {
    out += "<rect x=\"" + px(x) + "\" y=\"" + px(y) + "\" width=\"" + px(width) + "\" height=\"" +
           px(height) + "\" fill=\"";
    out += fill;
    out += "\" stroke=\"";
    out += stroke;
    out += "\"/>\n";
}

void line(std::string& out, double x1, double y1, double x2, double y2, std::string_view stroke,
          double width) {
    out += "<line x1=\"" + px(x1) + "\" y1=\"" + px(y1) + "\" x2=\"" + px(x2) + "\" y2=\"" + px(y2) +
           "\" stroke=\"";
    out += stroke;
    out += "\" stroke-width=\"" + px(width) + "\"/>\n";
}

// With legend_x 130 the swatches start at 130 and 200 and their labels at 146 and 216. The
// swatches end at y 38, clear of the body that starts at TOP, 48.
void heading(std::string& out, std::string_view title, double legend_x) {
    text(out, 8, 20, "start", 14, title, true);
    rect(out, legend_x, 28, 12, 10, BEFORE_FILL, BEFORE_STROKE);
    text(out, legend_x + 16, 37, "start", 11, "before");
    rect(out, legend_x + 70, 28, 12, 10, AFTER_FILL, AFTER_STROKE);
    text(out, legend_x + 86, 37, "start", 11, "after");
}

}  // namespace svg
