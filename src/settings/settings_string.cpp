/*
 * Packs a run's settings into a short text and reads them back. Encoding first drops the settings
 * that do not count, then writes two bytes of switches and the numbers of each enabled area, and
 * wraps the bytes in base64url behind a version prefix. Decoding undoes this in the same order.
 * The payload holds no keys or lengths, so both sides must walk the areas and settings alike, and
 * the switches must be known before any number is read. Text that does not fit throws UsageError.
 */
#include "settings/settings_string.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "base/text_codes.h"
#include "game/decimal_text.h"
#include "run/setting_list.h"
#include "settings/usage_error.h"

namespace {

// The prefix must carry this same version: payload_of compares a string's version with the one and
// its start with the other.
constexpr std::string_view FORMAT_VERSION = "1";
constexpr std::string_view PREFIX = "v1-";

// How a decimal is stored: the low two bits of its header.
constexpr std::uint64_t POSITIVE_DIGITS = 0;
constexpr std::uint64_t NEGATIVE_DIGITS = 1;
constexpr std::uint64_t RAW_BITS = 2;
// One header byte and the double's eight bytes. put_decimal uses the digits form only up to this
// size.
constexpr std::size_t RAW_SIZE = 1 + 8;

using Payload = std::vector<std::uint8_t>;

[[noreturn]] void malformed(const std::string& why) {
    throw UsageError{"settings string is malformed: " + why};
}

// Moves the sign into the lowest bit so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. The shift is done unsigned, so the lowest int64 does not overflow.
std::uint64_t zigzag(std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    return value < 0 ? ~(bits << 1) : bits << 1;
}

std::int64_t unzigzag(std::uint64_t value) {
    const auto half = static_cast<std::int64_t>(value >> 1);
    return (value & 1) != 0 ? ~half : half;
}

// Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC 0x02.
// Zero still takes one byte.
void put_varint(Payload& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// A double's bits and back; the WebAssembly C++ library has no std::bit_cast.
std::uint64_t bits_of(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double double_of(std::uint64_t bits) {
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The decimal read back from its digits and power of ten, correctly rounded,
// as on every platform; nothing when out of range.
std::optional<double> decimal_from_digits(std::uint64_t digits, std::int64_t power, bool negative) {
    // Digits 25 and power -1 become the text "25e-1", which reads as 2.5. The sign is applied
    // afterwards, so that a negative zero survives.
    const std::string text = std::to_string(digits) + "e" + std::to_string(power);
    double value = 0.0;
    const auto [end, error] = decimal_from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

// |value| as digits × 10^power with the fewest digits that read back as the
// same double.
Payload digits_form(double value) {
    const ShortestDigits shortest = shortest_digits(value);
    std::uint64_t digits = 0;
    for (const char c : shortest.digits) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    const auto count = static_cast<std::int64_t>(shortest.digits.size());
    // The exponent belongs to the first digit, while the stored digits are one whole number, so
    // the power drops by one for each further digit. For 0.25, digits "25" with exponent -1 give
    // 25 and power -2.
    const std::int64_t power = shortest.exponent - (count - 1);

    Payload form;
    // The power sits above the two form bits. For 0.25, power -2 zigzags to 3, and 3 << 2 makes
    // the header 12; with the digits 25 the whole decimal takes two bytes. signbit, unlike a
    // comparison with zero, also sees the sign of -0.0.
    put_varint(form, zigzag(power) << 2 | (std::signbit(value) ? NEGATIVE_DIGITS : POSITIVE_DIGITS));
    put_varint(form, digits);
    const auto read_back = decimal_from_digits(digits, power, std::signbit(value));
    // Comparing bits instead of values tells -0.0 from 0.0. An empty form makes put_decimal fall
    // back to the raw bits.
    if (!read_back || bits_of(*read_back) != bits_of(value))
        return {};
    return form;
}

// The raw bits keep what digits cannot: infinities and a nan's sign and payload.
void put_decimal(Payload& out, double value) {
    const Payload digits = std::isfinite(value) ? digits_form(value) : Payload{};
    if (!digits.empty() && digits.size() <= RAW_SIZE) {
        out.insert(out.end(), digits.begin(), digits.end());
        return;
    }
    out.push_back(static_cast<std::uint8_t>(RAW_BITS));
    const auto bits = bits_of(value);
    // Lowest byte first by shifting, so the string does not depend on the machine's byte order.
    for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

// first_position is the number of characters before this text, so that messages count from 1 in
// the whole string: a fault at index 0 after "v1-" is reported at character 4. The cases need no
// break because malformed does not return.
Payload from_base64url(std::string_view text, std::size_t first_position) {
    Base64urlRead read = read_base64url(text);
    switch (read.fault) {
        case Base64urlRead::Fault::none: break;
        case Base64urlRead::Fault::length: malformed("its length is not that of base64url");
        case Base64urlRead::Fault::character:
            malformed("'" + shown_name(text.substr(read.at, 1)) + "' at character " +
                      std::to_string(first_position + read.at + 1) + " is not base64url");
        // The bits left over pad the last character; a string made here has them zero.
        case Base64urlRead::Fault::end: malformed("its last character is not base64url's end");
    }
    return std::move(read.bytes);
}

// Reads the payload front to back. Every read goes through byte(), which refuses to pass the end.
// It keeps a reference, so the payload must outlive the reader.
class PayloadReader {
public:
    explicit PayloadReader(const Payload& bytes) : bytes_(bytes) {}

    std::uint8_t byte() {
        if (at_ == bytes_.size()) malformed("it is cut short");
        return bytes_[at_++];
    }

    std::uint64_t varint() {
        std::uint64_t value = 0;
        for (unsigned shift = 0; shift < 64; shift += 7) {
            const std::uint8_t next = byte();
            // Nine bytes fill 63 bits, so the tenth has room for a single bit. A larger value, or
            // a tenth byte that says more follow, leaves the loop and is refused.
            if (shift == 63 && next > 1) break;
            value |= static_cast<std::uint64_t>(next & 0x7F) << shift;
            if ((next & 0x80) == 0) return value;
        }
        malformed("a number is too large");
    }

    double decimal() {
        const std::uint64_t header = varint();
        const std::uint64_t form = header & 3;
        if (form == RAW_BITS) {
            std::uint64_t bits = 0;
            for (int shift = 0; shift < 64; shift += 8) bits |= static_cast<std::uint64_t>(byte()) << shift;
            return double_of(bits);
        }
        // The two low bits can also hold 3, which no form uses.
        if (form != POSITIVE_DIGITS && form != NEGATIVE_DIGITS) malformed("a decimal of unknown form");
        const std::int64_t power = unzigzag(header >> 2);
        const std::uint64_t digits = varint();
        const auto value = decimal_from_digits(digits, power, form == NEGATIVE_DIGITS);
        // Digits and power can name a number no double holds, such as 1e400.
        if (!value) malformed("a decimal is out of range");
        return *value;
    }

    std::size_t left() const { return bytes_.size() - at_; }

private:
    const Payload& bytes_;
    std::size_t at_ = 0;
};

// Lets a string pasted with a line end or spaces around it be read. Text of blanks alone gives an
// empty view, which payload_of then refuses for lacking the prefix.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view BLANKS = " \t\r\n";
    const std::size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

// The payload after "v1-". A version of digits other than ours comes from a
// newer release (there was never a version 0).
Payload payload_of(std::string_view text) {
    const std::size_t dash = text.find('-');
    // This check comes before the one for the prefix, so that "v2-..." is told to get a newer
    // release. Other starts, such as "v-", "v01-" or no dash at all, fall through to the general
    // refusal.
    if (text.substr(0, 1) == "v" && dash != std::string_view::npos) {
        const std::string_view version = text.substr(1, dash - 1);
        const bool digits_only = !version.empty() && version.find_first_not_of("0123456789") ==
                                                         std::string_view::npos;
        if (digits_only && version.front() != '0' && version != FORMAT_VERSION)
            throw UsageError{"settings string of format version " + std::string(version) +
                             "; this version of velmora-randomizer reads version " +
                             std::string(FORMAT_VERSION) + "; get a newer release"};
    }
    if (text.substr(0, PREFIX.size()) != PREFIX)
        throw UsageError{"not a settings string: it should start with " + std::string(PREFIX)};
    return from_base64url(text.substr(PREFIX.size()), PREFIX.size());
}

bool is_on(unsigned switches, int bit) { return (switches >> bit & 1) != 0; }

// The switch word's bits are the flags' own (Setting::string_bit); any other is zero.
unsigned known_switches() {
    unsigned known = 0;
    for (const Setting& setting : setting_list())
        if (setting.member.kind == SettingKind::flag) known |= 1u << setting.string_bit;
    return known;
}

// The bit of an area's switch.
int switch_bit(std::string_view area) {
    for (const Setting& setting : setting_list())
        if (setting.area == area && is_area_switch(setting)) return setting.string_bit;
    return -1;
}

// Format 1's words for a shuffle that the dialogue would not have asked.
[[noreturn]] void unasked_shuffle(const Setting& setting) {
    if (setting.needs.empty()) malformed(std::string(setting.area) + " is seriously randomized but not enabled");
    malformed("consumable prices are seriously randomized without " + std::string(setting.area) + " and " +
              std::string(setting.needs) + " enabled");
}

}  // namespace

// Whether a setting counts is asked of the untouched options, so resetting one in the copy cannot
// change the answer for a later one. Area switches are kept as they are; the rest return to the
// values of a fresh RunOptions when they do not count.
RunOptions settings_that_count(const RunOptions& options) {
    const RunOptions fresh;
    RunOptions asked = options;
    for (const Setting& setting : setting_list())
        if (!is_area_switch(setting) && !setting_counts(options, setting))
            setting.member.set(asked, setting.member.get(fresh));
    return asked;
}

// The switches, then each enabled area's numbers in the list's order.
std::string encode_settings(const RunOptions& options) {
    // Without this, a shuffle left on in a disabled area would set its bit, and decode_settings
    // would refuse the string.
    const RunOptions o = settings_that_count(options);
    unsigned switches = 0;
    for (const Setting& setting : setting_list())
        if (setting.member.kind == SettingKind::flag && std::get<bool>(setting.member.get(o)))
            switches |= 1u << setting.string_bit;

    // Low byte first, as decode_settings reads them. Two bytes hold 16 switches, so a string_bit
    // must stay below 16.
    Payload payload{static_cast<std::uint8_t>(switches & 0xFF), static_cast<std::uint8_t>(switches >> 8)};
    for (const SettingArea& area : setting_areas()) {
        if (!area_enabled(o, area.key)) continue;
        for (const Setting& setting : setting_list()) {
            if (setting.area != area.key) continue;
            const SettingValue value = setting.member.get(o);
            // A flag matches neither of these two lines, since it is already in the switch word.
            if (const std::int64_t* whole = std::get_if<std::int64_t>(&value)) put_varint(payload, zigzag(*whole));
            if (const double* decimal = std::get_if<double>(&value)) put_decimal(payload, *decimal);
        }
    }
    return std::string(PREFIX) + base64url(payload);
}

RunOptions decode_settings(std::string_view text) {
    const Payload payload = payload_of(trimmed(text));
    PayloadReader in(payload);
    unsigned switches = in.byte();
    switches |= static_cast<unsigned>(in.byte()) << 8;
    // Refused instead of ignored: dropping an unknown switch would silently give a run other than
    // the one the string describes.
    if ((switches & ~known_switches()) != 0) malformed("switches unknown to this version are on");
    for (const Setting& setting : setting_list()) {
        // Leaves the flags that depend on an area's switch. Such a flag may be on only if its own
        // area is on and so is the area it needs, if it names one; encode_settings does not write
        // other combinations.
        if (setting.member.kind != SettingKind::flag || setting.area.empty() || is_area_switch(setting)) continue;
        const bool asked = is_on(switches, switch_bit(setting.area)) &&
                           (setting.needs.empty() || is_on(switches, switch_bit(setting.needs)));
        if (is_on(switches, setting.string_bit) && !asked) unasked_shuffle(setting);
    }

    // The flags are set first because area_enabled reads them from o to tell which areas have
    // numbers in the payload. Areas left off keep the values of a fresh RunOptions.
    RunOptions o;
    for (const Setting& setting : setting_list())
        if (setting.member.kind == SettingKind::flag)
            setting.member.set(o, SettingValue{is_on(switches, setting.string_bit)});
    for (const SettingArea& area : setting_areas()) {
        if (!area_enabled(o, area.key)) continue;
        for (const Setting& setting : setting_list()) {
            // Must match the order in encode_settings: a number read out of turn would land in
            // another setting and shift those after it.
            if (setting.area != area.key) continue;
            if (setting.member.kind == SettingKind::whole_number)
                setting.member.set(o, SettingValue{unzigzag(in.varint())});
            if (setting.member.kind == SettingKind::decimal) setting.member.set(o, SettingValue{in.decimal()});
        }
    }

    // Bytes left over mean that the switches and the numbers do not belong together, so the string
    // is refused even though every setting was filled.
    if (in.left() > 0)
        malformed(std::to_string(in.left()) + (in.left() == 1 ? " byte" : " bytes") +
                  " too many at its end");
    return o;
}
