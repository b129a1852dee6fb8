// Record patterns: regular expressions over the bytes of a table window.
//
// The notation is the small one the record patterns are written in: literal
// characters, \xNN, \^ \+ \- \], '.', classes [...] with ranges, \s and \S,
// capture groups with alternatives, and the counts {n}, {m,n}, ?, + and the
// lazy {m,n}?. \s is the game's whitespace set: 0x09-0x0D, 0x1C-0x1F, 0x20,
// 0x85 and 0xA0. Matching is leftmost-first backtracking over bytes (0x00 is an
// ordinary symbol); a scan yields the non-overlapping matches left to right.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

struct PatternProgram;  // the prepared form, private to the matcher

struct Pattern {
    std::shared_ptr<const PatternProgram> program;
    int group_count = 0;
};

struct GroupSpan {
    bool matched = false;  // false when the group took no part in the match
    std::int64_t start = 0;
    std::int64_t length = 0;
};

struct Match {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::vector<GroupSpan> groups;  // groups[k] is group k; groups[0] is the whole match
};

// Prepares a pattern text; a text outside the notation is a programming error
// and aborts with a fatal error naming the pattern.
Pattern prepare_pattern(std::string_view text);

// The first match that starts at or after `from`.
std::optional<Match> search(const Pattern& pattern, std::span<const std::uint8_t> window,
                            std::int64_t from);

// Every match, left to right; the next search starts at the previous match's end.
std::vector<Match> scan(const Pattern& pattern, std::span<const std::uint8_t> window);

// The bytes of group k of `match` (empty when the group took no part).
std::span<const std::uint8_t> group_bytes(const Match& match, std::span<const std::uint8_t> window,
                                          int k);
