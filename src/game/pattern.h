// Record patterns: regular expressions over the bytes of a table window.
//
// The notation is the small one the record patterns are written in: literal
// characters, \xNN, \^ \+ \- \], '.', classes [...] with ranges, \s and \S,
// capture groups with alternatives, and the counts {n}, {m,n}, ?, + and the
// lazy {m,n}?. \s is the game's whitespace set: 0x09-0x0D, 0x1C-0x1F, 0x20,
// 0x85 and 0xA0. Matching is leftmost-first backtracking over bytes (0x00 is an
// ordinary symbol); a scan yields the non-overlapping matches left to right.
#pragma once

#include <cstddef>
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

// Offsets in a window, which is far shorter than 2 GiB (a scan refuses a
// longer one): half the room of 64-bit offsets in the buffer of a scan.
struct GroupSpan {
    bool matched = false;  // false when the group took no part in the match
    std::int32_t start = 0;
    std::int32_t length = 0;
};

struct Match {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::vector<GroupSpan> groups;  // groups[k] is group k; groups[0] is the whole match
};

// Prepares a pattern text; a text outside the notation is a programming error
// and aborts with a fatal error naming the pattern.
Pattern prepare_pattern(std::string_view text);

// The bytes that every match starts with (at most 16): "X\0\0\0" for a
// weapon record; empty when the pattern opens with a class or a choice. A
// search tries the pattern only where a byte that can begin a match stands,
// and finds the first of these with memchr.
std::string_view fixed_start(const Pattern& pattern);

// The first match that starts at or after `from`.
std::optional<Match> search(const Pattern& pattern, std::span<const std::uint8_t> window,
                            std::int64_t from);

// Every match, left to right; the next search starts at the previous match's end.
std::vector<Match> scan(const Pattern& pattern, std::span<const std::uint8_t> window);

// The matches of a scan with their groups side by side in one buffer, so that
// a scan allocates nothing per match: match i holds groups[i * stride] to
// groups[(i + 1) * stride - 1], stride = group count + 1, the first of them
// the whole match.
struct Matches {
    std::size_t stride = 1;
    std::vector<GroupSpan> groups;
};

// The groups of one match of a Matches: [0] the whole match, [k] group k.
using MatchGroups = std::span<const GroupSpan>;

// Steps through a Matches in a range-for, one match's groups at a time.
struct MatchIterator {
    const GroupSpan* at = nullptr;
    std::size_t stride = 1;
    MatchGroups operator*() const { return {at, stride}; }
    MatchIterator& operator++() {
        at += stride;
        return *this;
    }
    bool operator==(const MatchIterator& other) const { return at == other.at; }
};
MatchIterator begin(const Matches& matches);
MatchIterator end(const Matches& matches);

// What scan() finds, into `matches` (emptied first, its buffer kept).
void scan_into(const Pattern& pattern, std::span<const std::uint8_t> window, Matches& matches);

std::size_t match_count(const Matches& matches);

// The groups of match i.
MatchGroups match_groups(const Matches& matches, std::size_t i);

// The bytes of group k of a match (empty when the group took no part).
std::span<const std::uint8_t> group_bytes(MatchGroups groups, std::span<const std::uint8_t> window, int k);
std::span<const std::uint8_t> group_bytes(const Match& match, std::span<const std::uint8_t> window,
                                          int k);
