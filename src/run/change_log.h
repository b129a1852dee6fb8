// The change log: a plain-text report of the run's switches, its seed, the
// clamped settings of every enabled area and every record a randomizer
// touched. Built in memory, and only when the run saves it; the console
// writes it to its file after the save.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "game/number_text.h"
#include "game/record_fields.h"
#include "run/options.h"
#include "run/run.h"

// A pair that the log shows as [first, second] and no field holds as such:
// HP in tens, drop chances, item ids with their tables.
struct LogPair {
    std::int64_t first;
    std::int64_t second;
};
struct DecimalPair {
    double first;
    double second;
};

// One log entry's text, gathered on the stack and appended to the log in
// one piece: a run logs some tens of thousands of pieces.
// Its room is left unset: only what `used` counts is ever read.
struct EntryText {
    explicit EntryText(std::string& log_text) : log(log_text) {}
    std::string& log;
    std::size_t used = 0;
    char text[256];
};

inline void flush(EntryText& entry) {
    entry.log.append(entry.text, entry.used);
    entry.used = 0;
}

// A text too long for the room left: the entry so far goes to the log first.
void put_long_text(EntryText& entry, std::string_view text);

// Inline, so that a literal's length is known where it is copied.
inline void put_text(EntryText& entry, std::string_view text) {
    if (text.size() > sizeof entry.text - entry.used) return put_long_text(entry, text);
    if (text.empty()) return;  // its data may be null
    std::memcpy(entry.text + entry.used, text.data(), text.size());
    entry.used += text.size();
}

inline void put_int(EntryText& entry, std::int64_t value) {
    constexpr std::size_t LONGEST = 20;  // -9223372036854775808
    if (sizeof entry.text - entry.used < LONGEST) flush(entry);
    entry.used = static_cast<std::size_t>(
        std::to_chars(entry.text + entry.used, entry.text + sizeof entry.text, value).ptr - entry.text);
}

// "[first, second]", made whole and put in one piece: a dialogue run logs
// some thousands of pairs. Each number gets room for 20 characters, the
// longest an int64_t takes.
inline void put_pair(EntryText& entry, std::int64_t first, std::int64_t second) {
    char pair[48];
    pair[0] = '[';
    char* at = std::to_chars(pair + 1, pair + 21, first).ptr;
    at[0] = ',';
    at[1] = ' ';
    at = std::to_chars(at + 2, at + 22, second).ptr;
    at[0] = ']';
    put_text(entry, std::string_view(pair, static_cast<std::size_t>(at + 1 - pair)));
}

// One piece of a log entry: text, a character, a whole number, a field as
// [old, new], or a pair.
template <typename Part>
void put_part(EntryText& entry, const Part& part) {
    if constexpr (std::is_same_v<Part, char>) {
        put_text(entry, std::string_view(&part, 1));
    } else if constexpr (std::is_integral_v<Part> && !std::is_same_v<Part, bool>) {
        put_int(entry, static_cast<std::int64_t>(part));
    } else if constexpr (std::is_same_v<Part, Field>) {
        put_pair(entry, part.old_value, part.value);
    } else if constexpr (std::is_same_v<Part, LogPair>) {
        put_pair(entry, part.first, part.second);
    } else if constexpr (std::is_same_v<Part, DecimalPair>) {
        flush(entry);
        append_pair(entry.log, part.first, part.second);
    } else {
        put_text(entry, std::string_view(part));
    }
}

// Appends the parts to the run's log, or nothing when the run saves no log.
template <typename... Parts>
void append_log(Run& run, const Parts&... parts) {
    if (!run.options.save_log) return;
    EntryText entry{run.log};
    (put_part(entry, parts), ...);
    flush(entry);
}

// A table's banner: rule line, title, rule line, empty line.
void append_banner(Run& run, std::string_view rule, std::string_view title);

std::string log_header(const RunOptions& options);
// The settings section of one area, with its clamped values.
std::string price_settings_section(const PriceSettings& prices);
std::string equipment_settings_section(const EquipmentOptions& equipment);
std::string magic_settings_section(const MagicOptions& magic);
std::string class_settings_section(const ClassOptions& classes);
std::string monster_settings_section(const MonsterOptions& monsters);
