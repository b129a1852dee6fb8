/*
 * Turns a run's options and changed values into log text, and puts the finished log on the disk in
 * two steps. The render functions make the text of single values, and the section functions join
 * these under fixed headings. The PendingLog constructor writes the whole text to a partial file,
 * and write_output_log later renames it to the name made from the seed. Until that rename the
 * destructor removes the partial file, so a run that stops in between leaves no log under the
 * final name.
 */
#include "frontend/change_log.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "data/fatal.h"
#include "data/record_fields.h"
#include "frontend/run_options.h"

namespace fs = std::filesystem;

std::string render_bool(bool value) { return value ? "True" : "False"; }

std::string render_int(std::int64_t value) { return std::to_string(value); }

// The text reads back as the same double, and a finite value shows a point or an exponent: 100
// gives "100.0", 1e16 gives "1e+16". The layout agrees with Python's repr of a float.
std::string render_decimal(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // to_chars gives the shortest round-trip digits (nearest when tied);
    // only the layout is ours.
    char buffer[64];
    // fabs keeps a minus sign out of the digits, where it would shift the point that is erased
    // below. The longest result, 17 digits with point and exponent, is far shorter than the
    // buffer, so it cannot fail for lack of room.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const auto e_at = scientific.find('e');
    std::string digits = scientific.substr(0, e_at);
    if (digits.size() > 1) digits.erase(1, 1);  // drop the point: d.ddd -> dddd
    // 1234.5 arrives as "1.2345e+03", which leaves digits "12345" and exponent 3. Zero arrives as
    // "0e+00" and becomes "0.0".
    const int exponent = std::atoi(scientific.c_str() + e_at + 1);

    // signbit also sees the sign of negative zero, which value < 0 would miss: it is logged as
    // "-0.0".
    std::string text = std::signbit(value) ? "-" : "";
    if (exponent >= -4 && exponent <= 15) {
        if (exponent < 0) {
            // 0.05 has digits "5" and exponent -2, so one zero goes between the point and the
            // digits.
            text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else {
            // Count of digits before the point. 1234.5 has exponent 3, so 4 digits are whole and
            // "5" is the fraction; 100 has the single digit "1", is padded to three, and gets
            // ".0".
            const auto whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() < whole) digits.append(whole - digits.size(), '0');
            const std::string fraction = digits.substr(whole);
            text += digits.substr(0, whole) + "." + (fraction.empty() ? "0" : fraction);
        }
    } else {
        text += digits.substr(0, 1);
        if (digits.size() > 1) text += "." + digits.substr(1);
        const int magnitude = std::abs(exponent);
        text += exponent < 0 ? "e-" : "e+";
        // The exponent has at least two digits: 0.00001 gives "1e-05", while 1e100 keeps its
        // three.
        if (magnitude < 10) text += '0';
        text += std::to_string(magnitude);
    }
    return text;
}

// Built without temporaries: a run logs some thousands of pairs.
std::string render_pair(std::int64_t first, std::int64_t second) {
    char digits[20];  // the longest is -9223372036854775808
    std::string text;
    // Room for two longest numbers and the four characters "[", ", " and "]", so the text is
    // allocated at most once.
    text.reserve(2 * sizeof digits + 4);
    text += '[';
    text.append(digits, std::to_chars(digits, digits + sizeof digits, first).ptr);
    text += ", ";
    text.append(digits, std::to_chars(digits, digits + sizeof digits, second).ptr);
    text += ']';
    return text;
}

std::string render_pair(double first, double second) {
    std::string text = "[";
    text.append(render_decimal(first)).append(", ").append(render_decimal(second)).append("]");
    return text;
}

// The old value stands first, then the new one.
std::string render_pair(const Field& field) { return render_pair(field.old_value, field.value); }

void append_banner(std::string& log, std::string_view rule, std::string_view title) {
    log.append(rule).append("\n").append(title).append("\n").append(rule).append("\n\n");
}

// The seed is written here exactly as given, while log_file_name may replace characters in it;
// this line is the one to copy to repeat a run.
std::string log_header(const RunOptions& o) {
    const std::string rule(41, '#');
    return rule + "\n" +
           "# VELMORA RANDOMIZED\n"
           "# Randomized Equipment: " + render_bool(o.bRANDOM_EQUIP) + "\n" +
           "# Randomized Magic: " + render_bool(o.bRANDOM_MAGIC) + "\n" +
           "# Randomized Classes: " + render_bool(o.bRANDOM_CLASS) + "\n" +
           "# Randomized Monsters: " + render_bool(o.bRANDOM_MONSTER) + "\n" +
           "# Randomized Consumables: " + render_bool(o.bRANDOM_CONSUME) + "\n" +
           "# Randomized Shops: " + render_bool(o.bRANDOM_SHOPS) + "\n" +
           "# Randomized Drops: " + render_bool(o.bRANDOM_DROPS) + "\n" +
           "# Randomized Prices: " + render_bool(o.bRANDOM_PRICES) + "\n\n" +
           "# Seriously Randomized Equipment: " + render_bool(o.bSTATSHUFFLE_EQUIP) + "\n" +
           "# Seriously Randomized Magic: " + render_bool(o.bSTATSHUFFLE_MAGIC) + "\n" +
           "# Seriously Randomized Classes: " + render_bool(o.bSTATSHUFFLE_CLASS) + "\n" +
           "# Seriously Randomized Monsters: " + render_bool(o.bSTATSHUFFLE_MONSTER) + "\n" +
           "# Seriously Randomized Consumable Prices: " + render_bool(o.bSTATSHUFFLE_CONSUME) +
           "\n\n" +
           "# Seed: " + o.sSEED + "\n" +
           rule + "\n\n";
}

std::string price_settings_section(const RunOptions& o) {
    // The adjacent literals join into one before the first +, whose right side is a std::string. A
    // + between two of the literals would not compile. The other settings sections are built the
    // same way.
    return "|------------------>\n"
           "| PRICE SETTINGS  <\n"
           "|------------------>\n"
           "Price Variance: " + render_decimal(o.fSTRENGTH_VALUES) + "\n" +
           "Minimum Price: " + render_int(o.iMINIMUM_VALUE) + "\n\n";
}

std::string equipment_settings_section(const RunOptions& o) {
    return "|---------------------->\n"
           "| EQUIPMENT SETTINGS  <\n"
           "|---------------------->\n"
           "Equipment Strength Multiplier: " + render_decimal(o.fMULTIPLIER_EQUIP) + "\n" +
           "Weapon Strength Variance: " + render_decimal(o.fSTRENGTH_EQATTACK) + "\n" +
           "Shield Strength Variance: " + render_decimal(o.fSTRENGTH_EQDEFENSE) + "\n" +
           "Accessory Strength Variance: " + render_decimal(o.fSTRENGTH_EQMISC) + "\n\n";
}

std::string magic_settings_section(const RunOptions& o) {
    return "|------------------>\n"
           "| MAGIC SETTINGS  <\n"
           "|------------------>\n"
           "Magic Strength Multiplier: " + render_decimal(o.fMULTIPLIER_MAGIC) + "\n" +
           "Offensive Magic Strength Variance: " + render_decimal(o.fSTRENGTH_MGATTACK) + "\n" +
           "Defensive Magic Strength Variance: " + render_decimal(o.fSTRENGTH_MGDEFENSE) + "\n" +
           "Field Magic Strength Variance: " + render_decimal(o.fSTRENGTH_MGFIELD) + "\n\n";
}

std::string class_settings_section(const RunOptions& o) {
    return "|------------------>\n"
           "| CLASS SETTINGS  <\n"
           "|------------------>\n"
           "Class Strength Multiplier: " + render_decimal(o.fMULTIPLIER_CLASS) + "\n" +
           "Class Base Stats Strength Variance: " + render_decimal(o.fSTRENGTH_CBASE) + "\n" +
           "Class Level Up Bonus Strength Variance: " + render_decimal(o.fSTRENGTH_CLEVELUP) + "\n" +
           "Class Salary Strength Variance: " + render_decimal(o.fSTRENGTH_CSALARY) + "\n" +
           "Class Inventory Capacity Strength Variance: " + render_decimal(o.fSTRENGTH_CCAPACITY) +
           "\n\n";
}

std::string monster_settings_section(const RunOptions& o) {
    return "|-------------------->\n"
           "| MONSTER SETTINGS  <\n"
           "|-------------------->\n"
           "Monster Strength Multiplier: " + render_decimal(o.fMULTIPLIER_MONSTER) + "\n" +
           "Monster Base Stats Strength Variance: " + render_decimal(o.fSTRENGTH_MONBASE) + "\n\n";
}

std::string log_file_name(std::string_view seed) {
    std::string name = "VelmoraWii_";
    for (char c : seed) {
        // The cast matters for bytes of 128 and up, as in UTF-8 names: where char is signed they
        // would be negative, pass for control characters in the Windows test and become
        // underscores.
        const auto byte = static_cast<unsigned char>(c);
#ifdef _WIN32
        const bool refused = byte < 32 || c == '/' || c == '\\' || c == ':' || c == '*' ||
                             c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
#else
        const bool refused = byte == 0 || c == '/';
#endif
        // One underscore per refused byte: the seed "a/b" gives "VelmoraWii_a_b.txt".
        name += refused ? '_' : c;
    }
    return name + ".txt";
}

namespace {

// A fixed relative name, so what an interrupted run left is found and removed by the next one. It
// lies in the current folder like the final log, which keeps the rename within one folder.
const fs::path PARTIAL_LOG = "VelmoraWii.partial";

}  // namespace

void discard_partial_log() {
    std::error_code ignored;
    fs::remove(PARTIAL_LOG, ignored);
}

PendingLog::PendingLog(const std::string& sOutputLog, std::string_view seed)
    : name(log_file_name(seed)), partial(PARTIAL_LOG) {
    discard_partial_log();
#ifdef _WIN32
    std::string text;
    // The stream below is opened in binary mode and translates nothing, so line ends are made
    // here.
    for (char c : sOutputLog) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
#else
    const std::string& text = sOutputLog;
#endif
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing writes out what is still buffered, so a full disk may show only here; the test of
    // `out` has to come after it.
    if (out) out.close();
    if (!out) {
        // errno is read before the cleanup, which could change it.
        const std::string reason = std::strerror(errno);
        std::error_code ignored;
        // Removed by hand, because the destructor does not run for an object whose constructor did
        // not finish.
        fs::remove(partial, ignored);
        fatal("cannot write " + shown_name(name) + ": " + reason);
    }
}

PendingLog::~PendingLog() {
    // After the rename the partial name no longer belongs to this log, so there is nothing to
    // remove.
    if (written) return;
    std::error_code ignored;
    fs::remove(partial, ignored);
}

void write_output_log(PendingLog& log) {
    std::error_code ec;
    // Replaces an earlier log of the same name, so running a seed again leaves one log. `written`
    // is set only after success; until then the partial file still counts as one to remove.
    fs::rename(log.partial, fs::path(log.name), ec);
    if (ec) fatal("cannot write " + shown_name(log.name) + ": " + ec.message());
    log.written = true;
}
