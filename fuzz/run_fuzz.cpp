// A whole run over a game image whose 18 table windows come from the fuzzer.
// The input gives the answers (areas on or off, stat shuffles, exploits,
// multipliers and variances from everyday to absurd, the price floor, the
// seed), then the bytes of each window: raw bytes and records sampled from
// the table's pattern. The run must not crash or hit undefined behaviour; a
// value too large for its field may end it with a fatal error. Either way,
// every write must lie inside one capture group of a match that PCRE2 finds
// in the window's original bytes, and every byte outside the writes must keep
// its value.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "game/game_image.h"
#include "game/table_directory.h"
#include "randomizers/run_order.h"
#include "run/change_log.h"
#include "run/run.h"
#include "run/setting_list.h"
#include "settings/settings_string.h"
#include "pcre2_scan.h"
#include "record_tables.h"
#include "window_builder.h"

namespace {

struct Table {
    explicit Table(std::string_view text) : sampler(text), scanner(text) {}
    RecordSampler sampler;
    Pcre2Scanner scanner;
};

const std::vector<Table>& tables() {
    static const std::vector<Table> all = [] {
        std::vector<Table> list;
        for (std::string_view text : TABLE_PATTERNS) list.emplace_back(text);
        return list;
    }();
    return all;
}

[[noreturn]] void failed(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// Settings the clamps must cope with: in range, on the edges, outside, not a
// number, infinite, and now and then any bit pattern at all.
double decimal_setting(ChoiceStream& in) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr double special[] = {0.0,  -0.0,   0.05,  0.25, 1.0,  2.0, 3.0, 10.0,
                                         -1.0, 1e-300, 1e300, inf,  -inf, 0.5, 1.5, nan};
    const std::uint8_t choice = in.next();
    if (choice < 16) return special[choice];
    if (choice == 0xFF) {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | in.next();
        return std::bit_cast<double>(bits);
    }
    return (choice - 16) / 64.0;  // 0 to 3.73 in small steps
}

std::int64_t integer_setting(ChoiceStream& in) {
    const std::uint8_t choice = in.next();
    if (choice == 0xFF) return std::numeric_limits<std::int64_t>::max();
    if (choice == 0xFE) return std::numeric_limits<std::int64_t>::min();
    return ((std::int64_t{choice} << 8) | in.next()) % 1200 - 100;
}

// The answers as the questions would leave them: follow-ups of a disabled
// area keep their defaults and its shuffle stays off. Two bytes of switches,
// laid out as the settings string's switch word (areas in the first, the
// shuffles and exploits in the second, and bit 14 the log switch), then the
// numbers of each enabled area in the settings' order, then the seed.
RunOptions options_from(ChoiceStream& in) {
    unsigned switches = in.next();
    switches |= static_cast<unsigned>(in.next()) << 8;
    RunOptions o;
    for (const Setting& setting : setting_list())
        if (setting.member.kind == SettingKind::flag)
            setting.member.set(o, SettingValue{(switches >> setting.string_bit & 1) != 0});
    o = settings_that_count(o);
    for (const SettingArea& area : setting_areas()) {
        if (!area_enabled(o, area.key)) continue;
        for (const Setting& setting : setting_list()) {
            if (setting.area != area.key) continue;
            if (setting.member.kind == SettingKind::decimal) setting.member.set(o, SettingValue{decimal_setting(in)});
            if (setting.member.kind == SettingKind::whole_number)
                setting.member.set(o, SettingValue{integer_setting(in)});
        }
    }
    const int seed_length = in.next() % 16;
    for (int i = 0; i < seed_length; ++i) o.seed += static_cast<char>(in.next());
    o.save_log = (switches >> 14 & 1) != 0;
    return o;
}

// For each position of the window, the furthest end of a capture group (of
// any match PCRE2 finds) that covers it; 0 where none does. A write of
// [b, e) lies inside one group exactly when e <= reach[b].
std::vector<std::int32_t> group_reach(const Pcre2Scanner& scanner, const WindowBytes& window) {
    std::vector<std::int32_t> reach(window.size(), 0);
    for (const Match& match : scanner.scan(window)) {
        for (std::size_t k = 1; k < match.groups.size(); ++k) {
            const GroupSpan& group = match.groups[k];
            if (!group.matched) continue;
            const auto end = static_cast<std::int32_t>(group.start + group.length);
            for (std::int64_t p = group.start; p < group.start + group.length; ++p) {
                auto& furthest = reach[static_cast<std::size_t>(p)];
                furthest = std::max(furthest, end);
            }
        }
    }
    return reach;
}

// The table window that holds all of [begin, end), or the directory's size.
std::size_t window_of(std::int64_t begin, std::int64_t end) {
    for (std::size_t i = 0; i < TABLE_DIRECTORY.size(); ++i)
        if (begin >= TABLE_DIRECTORY[i].offset &&
            end <= TABLE_DIRECTORY[i].offset + TABLE_DIRECTORY[i].length)
            return i;
    return TABLE_DIRECTORY.size();
}

void check_writes(const GameImage& image, const std::vector<WindowBytes>& original) {
    if (image.windows.size() != original.size()) failed("the image lost or gained windows");
    // Reaches are computed only for windows that were written to.
    std::vector<std::vector<std::int32_t>> reach(original.size());
    std::vector<std::vector<std::uint8_t>> written(original.size());
    for (const auto& [begin, end] : image.write_ranges) {
        const std::size_t i = window_of(begin, end);
        if (i == original.size() || begin >= end)
            failed("write [" + std::to_string(begin) + ", " + std::to_string(end) +
                   ") lies in no table window");
        if (written[i].empty()) {
            reach[i] = group_reach(tables()[i].scanner, original[i]);
            written[i].assign(original[i].size(), 0);
        }
        const std::int64_t offset = TABLE_DIRECTORY[i].offset;
        if (end - offset > reach[i][static_cast<std::size_t>(begin - offset)])
            failed("write [" + std::to_string(begin) + ", " + std::to_string(end) + ") in the " +
                   std::string(TABLE_DIRECTORY[i].name) +
                   " window is not inside one capture group of a match");
        for (std::int64_t p = begin; p < end; ++p) written[i][static_cast<std::size_t>(p - offset)] = 1;
    }
    for (std::size_t i = 0; i < original.size(); ++i) {
        const HeldWindow& held = image.windows[i];
        if (held.offset != TABLE_DIRECTORY[i].offset || !held.present || held.loaded != original[i] ||
            held.as_written.size() != original[i].size())
            failed("the " + std::string(TABLE_DIRECTORY[i].name) + " window was moved or resized");
        for (std::size_t p = 0; p < original[i].size(); ++p)
            if ((written[i].empty() || !written[i][p]) && held.as_written[p] != original[i][p])
                failed("byte " + std::to_string(p) + " of the " + std::string(TABLE_DIRECTORY[i].name) +
                       " window changed without a write");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ChoiceStream in(data, size);
    const RunOptions options = options_from(in);

    GameImage image;
    image.path = "GAME.PAC";
    image.file_size = ARCHIVE_END_OF_TABLES;
    image.keeps_write_ranges = true;
    std::vector<WindowBytes> original;
    for (std::size_t i = 0; i < TABLE_DIRECTORY.size(); ++i) {
        const auto length = static_cast<std::size_t>(TABLE_DIRECTORY[i].length);
        WindowBytes window;
        append_pieces(tables()[i].sampler, in, window, length, 1 + in.next() % 16);
        window.resize(length, 0);
        original.push_back(window);
        image.windows.push_back(HeldWindow{TABLE_DIRECTORY[i].offset, true, window, window, window});
    }

    Run run{std::move(image), options, seeded_generator(options.seed), log_header(options), {}, {}, {}};
    try {
        randomize_run(run);
    } catch (const FatalError& error) {
        if (error.message.find("does not fit a") == std::string::npos)
            failed("unexpected fatal error: " + error.message);
    }
    check_writes(run.image, original);
    return 0;
}
