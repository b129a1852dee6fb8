// The record pattern matcher on hand-made windows: byte classes, the order in
// which choices are tried, group values, scanning and very long repetitions.
#include "game/pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "randomizers/classes.h"
#include "randomizers/drops.h"
#include "randomizers/shops.h"

using namespace std::string_literals;

namespace {

// The span points into the string's own storage, so the string must outlive it. The length comes
// from size(), which keeps the zero bytes inside a window.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

using Ranges = std::vector<std::pair<int, int>>;

// Both ends of a range belong to it. These four give 5 + 5 + 1 + 1 = 12 byte values, the count the
// first table row expects.
const Ranges kWhitespace = {{0x09, 0x0d}, {0x1c, 0x20}, {0x85, 0x85}, {0xa0, 0xa0}};

// The left side comes in by value, so adding to kWhitespace leaves the constant unchanged.
Ranges operator+(Ranges a, const Ranges& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ClassCase {
    std::string_view pattern;
    Ranges admitted;
    int count;  // how many byte values the class admits, as a check on the ranges above
};

TEST(PatternClasses, AdmitExactlyTheirBytes) {
    // The ranges can be checked by adding up their sizes: [\S] admits 9 + 14 + 100 + 26 + 95 = 244
    // bytes, which is 256 less the 12 of [\s]. In [8-\]] the escaped bracket is the upper end, so
    // the class runs from 0x38 to 0x5d and holds 38.
    const ClassCase cases[] = {
        {R"([\s])", kWhitespace, 12},
        {R"([\S])", {{0x00, 0x08}, {0x0e, 0x1b}, {0x21, 0x84}, {0x86, 0x9f}, {0xa1, 0xff}}, 244},
        {R"([\x00\s])", Ranges{{0x00, 0x00}} + kWhitespace, 13},
        {R"([\s\x00\x01\xff\xfe])", Ranges{{0x00, 0x01}, {0xfe, 0xff}} + kWhitespace, 16},
        {R"([\s\S])", {{0x00, 0xff}}, 256},
        {R"([\x00\s\S])", {{0x00, 0xff}}, 256},
        {R"(.)", {{0x00, 0xff}}, 256},
        {R"([\x01-\xff])", {{0x01, 0xff}}, 255},
        {R"([\x01-F])", {{0x01, 0x46}}, 70},
        {R"([G-\x9d])", {{0x47, 0x9d}}, 87},
        {R"([\x01-(])", {{0x01, 0x28}}, 40},
        {R"([8-\]])", {{0x38, 0x5d}}, 38},
        {R"([\x1f-0])", {{0x1f, 0x30}}, 18},
        {R"([\x01-\x08\x80-\x87])", {{0x01, 0x08}, {0x80, 0x87}}, 16},
        {R"([0-9A-Za-z\+' \-])",
         {{0x30, 0x39}, {0x41, 0x5a}, {0x61, 0x7a}, {0x2b, 0x2b}, {0x27, 0x27}, {0x20, 0x20}, {0x2d, 0x2d}},
         66},
        {R"(\xA0)", {{0xa0, 0xa0}}, 1},
    };
    for (const ClassCase& c : cases) {
        Pattern p = prepare_pattern(c.pattern);
        int admitted = 0;
        // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would
        // not end.
        for (int b = 0; b < 256; ++b) {
            bool expected = false;
            for (auto [low, high] : c.admitted) expected = expected || (b >= low && b <= high);
            const std::uint8_t byte = static_cast<std::uint8_t>(b);
            bool matched = search(p, std::span<const std::uint8_t>(&byte, 1), 0).has_value();
            EXPECT_EQ(matched, expected) << c.pattern << " on byte 0x" << std::hex << b;
            admitted += matched ? 1 : 0;
        }
        EXPECT_EQ(admitted, c.count) << c.pattern;
    }
}

struct Span {
    std::int64_t start;
    std::int64_t length;
};
// A start of -1 marks a group that took no part in the match. Length 0 could not serve as the
// mark, because a group may take part and match nothing, as {1, 0} does for X(\x00{0,3})Y on XY.
constexpr Span kNoValue{-1, -1};

// A window with zero bytes is written as an s literal; a plain literal would end at the first of
// them.
struct MatchCase {
    const char* what;
    std::string_view pattern;
    std::string window;
    std::vector<Span> groups;  // [0] is the whole match; empty when nothing matches
};

TEST(PatternSearch, FindsTheFirstMatchWithItsGroups) {
    // Spans are start and length. On Iron Guardian plus a zero byte, the try at 0 takes Iron
    // Guard, finds an i where the zero must be, gives up the optional group and finds a space.
    // Starts 1 to 4 fail too, and at 5 the 8 letters of Guardian and the zero give {5, 9}. Some
    // literals are split, as in "A\x01" "B\x82", because a hex escape swallows the hex digits that
    // follow it and B is one.
    const MatchCase cases[] = {
        {"record cut off by the window end", CLASS_CAPACITY_PATTERN, "D\0\0\0\x05\x01\x04"s, {}},
        {"complete record", CLASS_CAPACITY_PATTERN, "D\0\0\0\x05\x01\x04\x0c"s,
         {{0, 8}, {0, 4}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}},
        {"escapes and hex digits in either case", R"(\^\+\-\]\x2a\x2A\(\.)", "^+-]**(."s, {{0, 8}}},
        {"full stop matches 0x0A", R"(X.Y)", "X\nY"s, {{0, 3}}},
        {"first alternative taken", R"(((d)\x00|([\s\S]{2})))", "d\0"s, {{0, 2}, {0, 2}, {0, 1}, kNoValue}},
        {"second alternative taken", R"(((d)\x00|([\s\S]{2})))", "e\0"s, {{0, 2}, {0, 2}, kNoValue, {0, 2}}},
        {"first alternative wins over a longer later one", R"((d\x00|d\x00\x00\x00))", "d\0\0\0"s,
         {{0, 2}, {0, 2}}},
        {"group of an abandoned alternative has no value", R"(((d)\x00|d[\s\S]))", "dX"s,
         {{0, 2}, {0, 2}, kNoValue}},
        {"optional group that matched nothing", R"(([A-Za-z]+( Guard| Shield)?)\x00)", "Iron\0"s,
         {{0, 5}, {0, 4}, kNoValue}},
        {"optional group that matched", R"(([A-Za-z]+( Guard| Shield)?)\x00)", "Iron Shield\0"s,
         {{0, 12}, {0, 11}, {4, 7}}},
        {"optional group given up when the rest fails", R"(([A-Za-z]+( Guard| Shield)?)\x00)",
         "Iron Guardian\0"s, {{5, 9}, {5, 8}, kNoValue}},
        {"group that took part with length 0", R"(X(\x00{0,3})Y)", "XY"s, {{0, 2}, {1, 0}}},
        {"greedy optionals take all they can", R"((\x00\x00?\x00?\x00?))", "\0\0\0\0\0"s, {{0, 4}, {0, 4}}},
        {"greedy count gives back for the rest", R"(([\s\S]{1,5})\x00)", "abc\0d\0"s, {{0, 6}, {0, 5}}},
        {"lazy count stops at eight", ITEM_SHOP_PATTERN, "11111111\0"s, {{0, 9}, {0, 8}}},
        {"lazy count takes nine when needed", ITEM_SHOP_PATTERN, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\0"s,
         {{0, 10}, {0, 9}}},
        {"lazy count gives the rest to what follows", R"(X(\x00{1,3}?)(\x00{0,3}))", "X\0\0\0"s,
         {{0, 4}, {1, 1}, {2, 2}}},
        {"ten bytes: the first start fails, the next matches", ITEM_SHOP_PATTERN, "1111111111\0"s,
         {{1, 10}, {1, 9}}},
        {"group inside a repetition holds the last one", LOOT_SPACE_PATTERN,
         "\x05\0\x06\0A\x01" "B\x82" "C\x08\0\0"s, {{0, 10}, {0, 1}, {2, 1}, {4, 6}, {8, 2}}},
        {"giving back a repetition restores the group", R"((([\s\S]\x01)+)\x01\x01)",
         "a\x01" "b\x01\x01\x01"s, {{0, 6}, {0, 4}, {2, 2}}},
        {"a lazy count over a group takes the fewest copies", R"(((ab){1,3}?)c)", "ababc"s,
         {{0, 5}, {0, 4}, {2, 2}}},
        {"groups repeated a fixed number of times hold the last copy", R"(((a)(b)){2})", "abab"s,
         {{0, 4}, {2, 2}, {2, 1}, {3, 1}}},
        {"a record after a long run of zero bytes", R"(([\x01-\x05])\x00x)", std::string(21, '\0') + "\x03\0x"s,
         {{21, 3}, {21, 1}}},
        {"a loop ends at an iteration that matched nothing", R"((a|)+b)", "aab"s, {{0, 3}, {2, 0}}},
        {"a loop over an empty iteration still fails cleanly", R"((a|)+b)", "aac"s, {}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        Pattern p = prepare_pattern(c.pattern);
        std::optional<Match> m = search(p, bytes_of(c.window), 0);
        // An empty group list stands for no match, so this has to be settled before groups[0] is
        // read below.
        if (c.groups.empty()) {
            EXPECT_FALSE(m.has_value());
            continue;
        }
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->start, c.groups[0].start);
        EXPECT_EQ(m->end, c.groups[0].start + c.groups[0].length);
        ASSERT_EQ(m->groups.size(), c.groups.size());
        for (std::size_t k = 0; k < c.groups.size(); ++k) {
            SCOPED_TRACE("group " + std::to_string(k));
            const GroupSpan& got = m->groups[k];
            const bool expect_value = c.groups[k].start >= 0;
            ASSERT_EQ(got.matched, expect_value);
            // A group without a value and one of length 0 both give empty bytes, so the matched
            // flag above is what tells them apart.
            auto bytes = group_bytes(*m, bytes_of(c.window), static_cast<int>(k));
            if (!expect_value) {
                EXPECT_TRUE(bytes.empty());
                continue;
            }
            EXPECT_EQ(got.start, c.groups[k].start);
            EXPECT_EQ(got.length, c.groups[k].length);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
                      c.window.substr(static_cast<std::size_t>(got.start), static_cast<std::size_t>(got.length)));
        }
    }
}

// A scan goes on from the end of the last match. In the overlapping window the first record ends
// at 12 and the second candidate starts at 8, so it is passed over; with the first byte removed
// the second one matches, at 7 to 19. Adjacent records both count, since a match may start exactly
// where the previous one ended.
TEST(PatternScan, DeliversNonOverlappingMatchesLeftToRight) {
    // Two drop records where the second one starts inside the first one's last four bytes.
    const std::string overlapping = "S\0\0\0\x10\x05\x06\0S\0\0\0\x11\x01\x02\0WXYZ"s;
    const std::string capacity = "D\0\0\0\x05\x01\x04\x0c"s;
    const struct {
        const char* what;
        std::string_view pattern;
        std::string window;
        std::vector<std::pair<std::int64_t, std::int64_t>> matches;  // start, end
    } cases[] = {
        {"overlapping candidates: only the first", MONSTER_DROP_PATTERN, overlapping, {{0, 12}}},
        {"the second candidate on its own", MONSTER_DROP_PATTERN, overlapping.substr(1), {{7, 19}}},
        {"adjacent records", CLASS_CAPACITY_PATTERN, capacity + capacity, {{0, 8}, {8, 16}}},
        {"a cut-off record after a whole one", CLASS_CAPACITY_PATTERN, "xx" + capacity + capacity.substr(0, 7),
         {{2, 10}}},
        {"an empty window", CLASS_CAPACITY_PATTERN, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::int64_t, std::int64_t>> got;
        for (const Match& m : scan(prepare_pattern(c.pattern), bytes_of(c.window))) got.emplace_back(m.start, m.end);
        EXPECT_EQ(got, c.matches);
    }
}

// A loot-space record whose item pairs fill the whole window: the repetition
// runs once per pair, far deeper than any call stack would allow at 1 MB.
TEST(PatternScan, RepetitionRunsToTheEndOfLongWindows) {
    Pattern p = prepare_pattern(LOOT_SPACE_PATTERN);
    // Both sizes are even. The window starts with 4 bytes and grows by 2, so it ends at exactly
    // the wanted size, and at 4940 bytes the repetition runs (4940 - 4) / 2 = 2468 times.
    for (std::size_t size : {std::size_t{4940}, std::size_t{1} << 20}) {
        std::string window = "\x05\0\x08\0"s;
        while (window.size() < size) {
            window += static_cast<char>(window.size() % 251);
            // The first byte of the pair is already in, so the size is odd here. For the first
            // pair the sizes are 4 and 5, giving the bytes 0x04 and 0x85.
            window += static_cast<char>(0x80 + window.size() % 8);
        }
        std::vector<Match> matches = scan(p, bytes_of(window));
        ASSERT_EQ(matches.size(), 1u) << size;
        const auto end = static_cast<std::int64_t>(size);
        EXPECT_EQ(matches[0].start, 0);
        EXPECT_EQ(matches[0].end, end);
        // Group 3 is the whole run of pairs after the 4-byte head, and group 4, inside the
        // repetition, holds the last pair alone.
        EXPECT_EQ(matches[0].groups[3].start, 4);
        EXPECT_EQ(matches[0].groups[3].length, end - 4);
        EXPECT_EQ(matches[0].groups[4].start, end - 2);
        EXPECT_EQ(matches[0].groups[4].length, 2);
    }
}

TEST(PatternPrepare, RejectsTextOutsideTheNotation) {
    // These are ordinary literals, so a doubled backslash is one in the pattern, while "\t" is a
    // raw tab byte. Some entries sit just past an accepted form: \s is refused outside brackets
    // though [\s] is fine, and a{1001} is one above the 1000 used in the next test.
    const std::string_view bad[] = {
        "(ab",   "ab)",    "a|b",    "[ab",    "[]",     "[^a]",   "[b-a]",  "[a-]",  "[-a]",
        "[\\s-z]", "\\x4",  "\\xZZ",  "\\d",    "\\s",    "a{2",    "a{3,2}", "a{,2}", "a{1001}",
        "+a",    "a++",    "a??",    "a+?",    "a{2}?",  "a*",     "a$",     "a]",    "a}",
        "\t",    "a\\",    "^a",
    };
    for (std::string_view text : bad) {
        try {
            prepare_pattern(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const FatalError& e) {
            EXPECT_NE(e.message.find("bad record pattern"), std::string::npos) << e.message;
        }
    }
}

// A count is written out as copies, so the expanded program has a size cap.
// A fixed count of bytes is one check however long, so a group of a thousand
// zero bytes repeated a thousand times still fits.
TEST(PatternPrepare, CapsTheExpandedProgram) {
    try {
        // The inner group is a choice between two alternatives, not a fixed run of bytes, so its
        // copies are written out: 1000 times 1000 of them.
        prepare_pattern("((a|b){1000}){1000}");
        ADD_FAILURE() << "a program of millions of instructions was accepted";
    } catch (const FatalError& e) {
        EXPECT_NE(e.message.find("too large when expanded"), std::string::npos) << e.message;
    }
    const Pattern million = prepare_pattern(R"((\x00{1000}){1000})");
    // The 5 spare zeros are too few for a second match, so the scan must report one match that
    // ends before the window does.
    const std::string zeros(1000 * 1000 + 5, '\0');
    const std::vector<Match> found = scan(million, bytes_of(zeros));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].end, 1000 * 1000);
    EXPECT_EQ(found[0].groups[1].start, 999 * 1000);
    EXPECT_EQ(found[0].groups[1].length, 1000);
}

TEST(PatternGroups, OutOfRangeGroupIsAnError) {
    const std::string window = "D\0\0\0\x05\x01\x04\x0c"s;
    std::optional<Match> m = search(prepare_pattern(CLASS_CAPACITY_PATTERN), bytes_of(window), 0);
    ASSERT_TRUE(m.has_value());
    // This pattern has five groups, so 5 is the last valid index and 6 the first one past it.
    EXPECT_EQ(group_bytes(*m, bytes_of(window), 5).size(), 1u);
    EXPECT_THROW(group_bytes(*m, bytes_of(window), 6), FatalError);
    EXPECT_THROW(group_bytes(*m, bytes_of(window), -1), FatalError);
}

}  // namespace
