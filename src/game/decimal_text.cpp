#include "game/decimal_text.h"

#include <cmath>
#include <string_view>

// Both compiled into this file, the only one that includes them.
#define FMT_HEADER_ONLY 1
// No locale: the tool writes no number the locale's way, and std::locale
// would pull every facet of the C++ library into the web page's module.
#define FMT_STATIC_THOUSANDS_SEPARATOR ','
#include <fast_float/fast_float.h>
#include <fmt/format.h>

ShortestDigits shortest_digits(double value) {
    // fmt's "{}" writes the shortest round-trip digits, either as "ddd.ddd"
    // (point anywhere, zeros padding it out) or as "d.ddde±x"; only the
    // digits and the power of ten of the first one are taken from it.
    const std::string text = fmt::format("{}", std::fabs(value));
    const std::size_t e_at = text.find('e');
    std::string mantissa = text.substr(0, e_at);
    int exponent = e_at == std::string::npos ? 0 : std::stoi(text.substr(e_at + 1));
    const std::size_t point = mantissa.find('.');
    const std::size_t whole_digits = point == std::string::npos ? mantissa.size() : point;
    if (point != std::string::npos) mantissa.erase(point, 1);
    const std::size_t first = mantissa.find_first_not_of('0');
    if (first == std::string::npos) return {"0", 0};
    exponent += static_cast<int>(whole_digits) - 1 - static_cast<int>(first);
    const std::size_t last = mantissa.find_last_not_of('0');
    return {mantissa.substr(first, last - first + 1), exponent};
}

std::string fixed_text(double value, int fraction_digits) {
    return fmt::format("{:.{}f}", value, fraction_digits);
}

std::from_chars_result decimal_from_chars(const char* first, const char* last, double& value) {
    double parsed = 0.0;
    const auto result = fast_float::from_chars(first, last, parsed);
    if (result.ec != std::errc()) return {result.ptr, result.ec};
    // fast_float rounds text past the range to infinity or zero and says
    // nothing; std::from_chars reports it, and so does this.
    const std::string_view text(first, static_cast<std::size_t>(result.ptr - first));
    const std::string_view number = text.substr(text.starts_with('-') ? 1 : 0);
    const bool spelled_in_digits =
        !number.empty() && (number.front() == '.' || (number.front() >= '0' && number.front() <= '9'));
    const std::string_view mantissa = number.substr(0, number.find_first_of("eE"));
    const bool nonzero = mantissa.find_first_of("123456789") != std::string_view::npos;
    if (spelled_in_digits && (std::isinf(parsed) || (parsed == 0.0 && nonzero)))
        return {result.ptr, std::errc::result_out_of_range};
    value = parsed;
    return {result.ptr, std::errc()};
}
