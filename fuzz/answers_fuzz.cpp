// The answer parsers against a reference written straight from the grammar:
// the input is one answer line, and every parser must accept exactly what the
// grammar accepts and give the same value as the C library's strtoll/strtod
// on the checked text (the program runs in the "C" locale).
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "settings/answers.h"

namespace {

bool is_space(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x09 && b <= 0x0D) || (b >= 0x1C && b <= 0x1F) || b == 0x20;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view strip(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

std::size_t skip_sign(std::string_view s) { return !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0; }

std::size_t skip_digits(std::string_view s, std::size_t i) {
    while (i < s.size() && is_digit(s[i])) ++i;
    return i;
}

// sign? digit+
std::optional<std::string> integer_text(std::string_view answer) {
    const std::string_view s = strip(answer);
    const std::size_t first = skip_sign(s);
    const std::size_t end = skip_digits(s, first);
    if (end == first || end != s.size()) return std::nullopt;
    return std::string(s);
}

bool is_word(std::string_view s, std::string_view word) {
    if (s.size() != word.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
    return true;
}

// sign? (inf | infinity | nan | digits with an optional point, digits on at
// least one side, then (e|E) sign? digit+ optionally)
std::optional<std::string> decimal_text(std::string_view answer) {
    const std::string_view s = strip(answer);
    const std::size_t first = skip_sign(s);
    const std::string_view body = s.substr(first);
    if (is_word(body, "inf") || is_word(body, "infinity") || is_word(body, "nan"))
        return std::string(s);
    std::size_t i = skip_digits(s, first);
    std::size_t digits = i - first;
    if (i < s.size() && s[i] == '.') {
        const std::size_t after = skip_digits(s, i + 1);
        digits += after - (i + 1);
        i = after;
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t end = skip_digits(s, j);
        if (end == j) return std::nullopt;
        i = end;
    }
    if (i != s.size()) return std::nullopt;
    return std::string(s);
}

[[noreturn]] void differs(const char* parser, std::string_view answer, const std::string& ours,
                          const std::string& reference) {
    std::fprintf(stderr, "%s disagrees on \"", parser);
    for (char c : answer) std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\": parser %s, reference %s\n", ours.c_str(), reference.c_str());
    std::abort();
}

template <typename T>
std::string shown(const std::optional<T>& value) {
    if (!value) return "rejects";
    char text[64];
    if constexpr (std::is_same_v<T, double>) {
        std::snprintf(text, sizeof text, "%.17g", *value);
    } else {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(*value));
    }
    return text;
}

// Equal as doubles down to the sign of zero; any NaN equals any NaN.
bool same_double(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);

    const std::optional<std::string> integer = integer_text(answer);
    std::optional<long long> value;
    std::optional<bool> odd, non_zero;
    if (integer) {
        value = std::strtoll(integer->c_str(), nullptr, 10);  // saturates beyond 64 bits
        odd = (integer->back() - '0') % 2 == 1;
        non_zero = integer->find_first_of("123456789") != std::string::npos;
    }
    const auto yes_no = parse_yes_no(answer);
    if (yes_no != odd) differs("parse_yes_no", answer, shown(yes_no), shown(odd));
    const auto nz = parse_non_zero(answer);
    if (nz != non_zero) differs("parse_non_zero", answer, shown(nz), shown(non_zero));
    const auto parsed = parse_integer(answer);
    if (parsed.has_value() != value.has_value() || (parsed && *parsed != *value))
        differs("parse_integer", answer, shown(parsed), shown(value));

    const std::optional<std::string> decimal = decimal_text(answer);
    std::optional<double> number;
    if (decimal) number = std::strtod(decimal->c_str(), nullptr);  // correctly rounded, inf on overflow
    const auto ours = parse_decimal(answer);
    if (ours.has_value() != number.has_value() || (ours && !same_double(*ours, *number)))
        differs("parse_decimal", answer, shown(ours), shown(number));
    return 0;
}
