/*
 * Reads typed answers as yes or no, whole numbers or decimals, and returns nullopt for text that
 * is not a number of the kind asked for. The three whole-number parsers share integer_parts, which
 * strips blanks and one sign and leaves a view of the digits. parse_decimal checks the grammar
 * itself before it converts. Numbers too large for their type saturate and are not refused.
 */
#include "settings/answers.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "game/decimal_text.h"

namespace {

// Tab to carriage return, the four separator controls and the space, whatever the locale.
bool is_blank(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x09 && byte <= 0x0D) || (byte >= 0x1C && byte <= 0x1F) || byte == 0x20;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!is_digit(c)) return false;
    return true;
}

struct SignedDigits {
    bool negative = false;
    std::string_view digits;
};

// At least one digit must follow the optional sign directly, so "-", "+-5" and "- 5" are refused.
// The digits are a view into the caller's text and keep their leading zeros.
std::optional<SignedDigits> integer_parts(std::string_view answer) {
    std::string_view text = trimmed(answer);
    SignedDigits parts;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        parts.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!all_digits(text)) return std::nullopt;
    parts.digits = text;
    return parts;
}

// Only `text` is lowered, so `word` must be given in lower case.
bool equals_ignoring_case(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// The decimal exponent of the leading significant digit of a number written
// as `whole`.`fraction` e`exponent`; only its sign matters, so it saturates.
long long leading_exponent(std::string_view whole, std::string_view fraction,
                           std::string_view exponent) {
    long long exp = 0;
    bool exp_negative = false;
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
        exp_negative = exponent.front() == '-';
        exponent.remove_prefix(1);
    }
    // The cap keeps a very long exponent from overflowing.
    for (char c : exponent) exp = std::min(exp * 10 + (c - '0'), 1'000'000'000LL);
    if (exp_negative) exp = -exp;

    // Leading zeros do not count: "00120" with exponent 3 gives 3 + (5 - 2) - 1 = 5, as 120e3 is
    // 1.2e5. Below the point, "0.005" gives 0 - 2 - 1 = -3.
    const auto first_whole = whole.find_first_not_of('0');
    if (first_whole != std::string_view::npos)
        return exp + static_cast<long long>(whole.size() - first_whole) - 1;
    const auto first_fraction = fraction.find_first_not_of('0');
    if (first_fraction == std::string_view::npos) return 0;
    return exp - static_cast<long long>(first_fraction) - 1;
}

}  // namespace

std::optional<bool> parse_yes_no(std::string_view answer) {
    const auto parts = integer_parts(answer);
    if (!parts) return std::nullopt;
    // The last digit decides whether the number is odd, so any length works and the sign has no
    // effect: "-13" is yes, "20" is no.
    return (parts->digits.back() - '0') % 2 == 1;
}

std::optional<bool> parse_non_zero(std::string_view answer) {
    const auto parts = integer_parts(answer);
    if (!parts) return std::nullopt;
    return parts->digits.find_first_not_of('0') != std::string_view::npos;
}

std::optional<std::int64_t> parse_integer(std::string_view answer) {
    const auto parts = integer_parts(answer);
    if (!parts) return std::nullopt;
    // Accumulate toward the sign so the most negative value fits, then saturate.
    constexpr std::int64_t LOWEST = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t HIGHEST = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (char c : parts->digits) {
        const int digit = c - '0';
        if (parts->negative) {
            // The test comes before the multiplication, since signed overflow is undefined. With
            // -922337203685477580 so far, a digit 8 still fits and gives LOWEST exactly, while a 9
            // returns LOWEST early.
            if (value < (LOWEST + digit) / 10) return LOWEST;
            value = value * 10 - digit;
        } else {
            if (value > (HIGHEST - digit) / 10) return HIGHEST;
            value = value * 10 + digit;
        }
    }
    return value;
}

std::optional<double> parse_decimal(std::string_view answer) {
    std::string_view text = trimmed(answer);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity"))
        return sign * std::numeric_limits<double>::infinity();
    if (equals_ignoring_case(text, "nan")) return sign * std::numeric_limits<double>::quiet_NaN();

    // digits [. digits] [e [sign] digits], with digits on at least one side of the point
    std::size_t pos = 0;
    auto digit_run = [&] {
        const std::size_t begin = pos;
        while (pos < text.size() && is_digit(text[pos])) ++pos;
        return text.substr(begin, pos - begin);
    };
    const std::string_view whole = digit_run();
    std::string_view fraction;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        fraction = digit_run();
    }
    // "5." and ".5" pass, a lone "." does not.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    std::string_view exponent;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        const std::size_t begin = ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        // An exponent needs digits, so "1e" and "1e+" are refused.
        if (digit_run().empty()) return std::nullopt;
        exponent = text.substr(begin, pos - begin);
    }
    if (pos != text.size()) return std::nullopt;

    double value = 0.0;
    const auto [end, error] = decimal_from_chars(text.data(), text.data() + text.size(), value);
    // One error covers both too large and too small, so the leading digit's exponent tells them
    // apart: "1e999" becomes infinity, "1e-999" zero.
    if (error == std::errc::result_out_of_range)
        value = leading_exponent(whole, fraction, exponent) > 0
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    else if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // Multiplying by the sign last keeps "-0" as -0.0.
    return sign * value;
}
