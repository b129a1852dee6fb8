// The record pattern matcher against PCRE2, an independent backtracking engine
// run over bytes. Both scan the same windows (random bytes, and windows built
// from mutated records of each table) and must agree on every match and every
// group. A second test does the same for small random patterns in the notation,
// to cover combinations the record patterns do not use.
#include <gtest/gtest.h>

#include <cstdio>
#include <iomanip>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/pattern.h"
#include "pcre2_scan.h"
#include "randomizers/classes.h"
#include "randomizers/consumables.h"
#include "randomizers/drops.h"
#include "randomizers/equipment.h"
#include "randomizers/magic.h"
#include "randomizers/monsters.h"
#include "randomizers/shops.h"

using namespace std::string_literals;

namespace {

// The span borrows the string's storage, so the string must outlive it and stay unchanged while a
// scan reads it. Bytes of 0x80 and above come through as unsigned values, and zero bytes count
// because the length is taken from size().
std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Groups are listed from 1, since the whole match is already given by start and end. An unmatched
// group prints as "-", which keeps it apart from one that matched nothing: "match [4, 9)  1=4+2
// 2=-" against "2=6+0".
std::string describe(const Match& m) {
    std::ostringstream out;
    out << "match [" << m.start << ", " << m.end << ")";
    for (std::size_t k = 1; k < m.groups.size(); ++k) {
        out << "  " << k << "=";
        if (m.groups[k].matched) {
            out << m.groups[k].start << "+" << m.groups[k].length;
        } else {
            out << "-";
        }
    }
    return out.str();
}

// Starts at least 32 bytes before `at`, rounded down to a row of 16, and stops at most 96 bytes
// after it. For at = 100 in a long window that is 68 / 16 * 16 = 64 up to 196; for at = 10 the
// lower bound is held at 0.
std::string hex_around(const std::string& window, std::int64_t at) {
    std::ostringstream out;
    const auto size = static_cast<std::int64_t>(window.size());
    const std::int64_t first = std::max<std::int64_t>(0, at - 32) / 16 * 16;
    const std::int64_t last = std::min<std::int64_t>(size, at + 96);
    for (std::int64_t line = first; line < last; line += 16) {
        // Base and fill character stay set on a stream while the width lasts for one value only.
        // Each row therefore goes back to decimal and spaces for its offset before turning to hex
        // and zeros for the bytes.
        out << std::dec << std::setfill(' ') << std::setw(6) << line << ":" << std::hex << std::setfill('0');
        for (std::int64_t i = line; i < std::min(line + 16, last); ++i) {
            // The step through unsigned char prevents sign extension: where char is signed, 0xff
            // would otherwise print as ffffffff.
            out << " " << std::setw(2) << static_cast<int>(static_cast<unsigned char>(window[static_cast<std::size_t>(i)]));
        }
        out << "\n";
    }
    return out.str();
}

// Whether a group took part must agree, but the start and length of an unmatched group are
// ignored, since they carry no position to compare. The group counts are checked first, so
// b.groups can be indexed by a's size.
bool same(const Match& a, const Match& b) {
    if (a.start != b.start || a.end != b.end || a.groups.size() != b.groups.size()) return false;
    for (std::size_t k = 1; k < a.groups.size(); ++k) {
        const GroupSpan& x = a.groups[k];
        const GroupSpan& y = b.groups[k];
        if (x.matched != y.matched || (x.matched && (x.start != y.start || x.length != y.length))) return false;
    }
    return true;
}

// Compares both scans of one window; on a difference, says where and shows the bytes.
::testing::AssertionResult agree(std::string_view name, const std::string& window,
                                 const std::vector<Match>& ours, const std::vector<Match>& theirs) {
    // Runs to the longer of the two lists, so a surplus match at the end of either one is a
    // difference too. Lists of 3 and 4 equal matches fail at i = 3.
    for (std::size_t i = 0; i < std::max(ours.size(), theirs.size()); ++i) {
        if (i < ours.size() && i < theirs.size() && same(ours[i], theirs[i])) continue;
        // If only one side has a match here, its start is shown; if both have one, the earlier
        // start is used, so the dump covers the place where the scans parted.
        std::int64_t at = i < ours.size() ? ours[i].start : theirs[i].start;
        if (i < ours.size() && i < theirs.size()) at = std::min(ours[i].start, theirs[i].start);
        return ::testing::AssertionFailure()
               << name << ": match #" << i << " differs in a window of " << window.size() << " bytes\n"
               << "  matcher: " << (i < ours.size() ? describe(ours[i]) : "no match") << "\n"
               << "  PCRE2:   " << (i < theirs.size() ? describe(theirs[i]) : "no match") << "\n"
               << hex_around(window, at);
    }
    return ::testing::AssertionSuccess();
}

// Builds windows out of pieces that the record patterns look for.
struct Gen {
    // Held by reference, so every draw advances the caller's engine and the next Gen built on it
    // continues the sequence instead of repeating it. Adding or reordering draws changes all later
    // windows of a test.
    std::mt19937& rng;
    std::string out;

    // Both bounds are included, and low must not exceed high, which is a precondition of the
    // distribution. Callers that pick an index from a size must therefore have at least one
    // element.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    bool chance(int percent) { return between(0, 99) < percent; }
    void put(std::string_view bytes) { out += bytes; }
    void byte_in(int low, int high) { out += static_cast<char>(between(low, high)); }
    void bytes_in(int low, int high, int count) {
        for (int i = 0; i < count; ++i) byte_in(low, high);
    }
    // The choices must not be empty. A set that holds a zero byte has to be passed with the s
    // suffix, because a view made from a plain literal ends at the first zero; the same goes for
    // put.
    void one_of(std::string_view choices) {
        out += choices[static_cast<std::size_t>(between(0, static_cast<int>(choices.size()) - 1))];
    }
    // Bytes where the classes of the patterns draw their borders, and now and
    // then any byte at all.
    char edge_byte() {
        // The literal is split before "AFG" because a hex escape takes in every hex digit after
        // it, so "\xffAF" would be read as one escape. Zero is listed three times to make it more
        // frequent, and the s suffix keeps those leading zeros.
        static const std::string edges =
            "\0\0\0\x01\x02\x08\x09\x0a\x0d\x0e\x1b\x1c\x1f \x21\x7f\x80\x84\x85\x86\x87\x88\xa0\xfe\xff"
            "AFGdXz'-+(\x5d\x5e"s;
        if (chance(30)) return static_cast<char>(between(0, 255));
        return edges[static_cast<std::size_t>(between(0, static_cast<int>(edges.size()) - 1))];
    }
    void any(int count) {
        for (int i = 0; i < count; ++i) out += edge_byte();
    }
    // Writes no terminator: a record that needs one adds its own zeros afterwards. With spaces =
    // false the name contains no space.
    void name(int low, int high, bool spaces = true) {
        const std::string_view chars = spaces ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+' -"
                                              : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+'-";
        const int count = between(low, high);
        for (int i = 0; i < count; ++i) one_of(chars);
    }
    void zeros(int low, int high) { out.append(static_cast<std::size_t>(between(low, high)), '\0'); }
    // Three of the ten choices are zero, so about 30 percent of these bytes are zero and the rest
    // are control or space-like bytes, among them 0x85 and 0xa0.
    void blank(int low, int high) {
        const int count = between(low, high);
        for (int i = 0; i < count; ++i) one_of("\0\0\0\x09\x0a\x1c\x1f \x85\xa0"s);
    }
    void tail_byte() { one_of("\0\x01\xfe\xff\x09\x1c \x85\xa0"s); }

    // The common shape of the three magic tables, which differ only in tag and highest id. With a
    // name of n bytes and z extra zeros a record is 21 + n + z bytes long, so between 22 and 40.
    void magic(std::string_view tag, int last_id) {
        put(tag);
        put("\0\0\0"s);
        byte_in(1, last_id);
        put("\0"s);
        any(2);
        name(1, 16);
        put("\0"s);
        zeros(0, 3);
        // Both branches add four bytes, so the fields after them keep their distance from the
        // name's padding. One frames two bytes with zeros, the other leaves all four open.
        if (chance(50)) {
            put("\0"s);
            any(2);
            put("\0"s);
        } else {
            any(4);
        }
        any(1);
        one_of("\0\x01"s);
        any(6);
    }

    // The most variable record: blanks stand where other tables have zeros, and the stretch
    // between name and tail changes in length. That leaves several ways to divide the bytes among
    // the parts of a pattern, which puts backtracking to the test.
    void shield() {
        put("^");
        blank(3, 3);
        byte_in(1, 0x28);
        any(3);
        if (chance(15)) {
            put("Demon Shield");
            any(between(6, 10));
        } else {
            name(1, 12, false);
            // Half of the names get a suffix, split evenly, so " Guard" and " Shield" each follow
            // about a quarter of them.
            if (chance(50)) put(chance(50) ? " Guard" : " Shield");
            blank(0, 3);
            // Nonzero bytes between two runs of blanks. Either run may be empty and these bytes
            // may themselves be blanks, so the borders are not clear from the bytes alone.
            if (chance(50)) bytes_in(1, 255, between(0, 3));
            blank(0, 5);
        }
        any(3);
        tail_byte();
        // Six pairs of an open byte and a tail byte. With the four bytes before and the two after,
        // the tail is 18 bytes long.
        for (int i = 0; i < 6; ++i) {
            any(1);
            tail_byte();
        }
        any(2);
    }

    // One record of the table that `pattern` describes, unmutated.
    void record(std::string_view pattern) {
        // The branch is chosen by comparing the pattern's text, so a changed constant still finds
        // its branch, but the bytes made there must then be brought into line with it by hand.
        if (pattern == WEAPON_PATTERN) {
            put("X\0\0\0"s);
            any(4);
            name(1, 16);
            // At least one zero closes the name, so its end can be told from the 20 open bytes
            // that follow.
            zeros(1, 4);
            any(20);
        } else if (pattern == SHIELD_PATTERN) {
            shield();
        } else if (pattern == ACCESSORY_PATTERN) {
            put("d\0\0\0"s);
            any(4);
            name(1, 16);
            zeros(0, 4);
            // The optional "d" and zero repeat the start of this record's own tag just after the
            // name, so a new record may seem to begin inside the current one.
            if (chance(50)) put("d\0"s);
            any(between(0, 4) + 20);
        } else if (pattern == OFFENSE_MAGIC_PATTERN) {
            magic("p", 0x17);
        } else if (pattern == DEFENSE_MAGIC_PATTERN) {
            magic("r", 0x13);
        } else if (pattern == FIELD_MAGIC_PATTERN) {
            magic("t", 0x26);
        } else if (pattern == CLASS_BASE_PATTERN || pattern == CLASS_LEVELUP_PATTERN ||
                   pattern == CLASS_CAPACITY_PATTERN) {
            // The three class tables share the tag, three zeros, an id up to 10 and a flag of 0 or
            // 1; only the tag byte and the payload of 2, 10 or 22 bytes differ.
            put(pattern == CLASS_BASE_PATTERN ? "@" : pattern == CLASS_LEVELUP_PATTERN ? ";" : "D");
            put("\0\0\0"s);
            byte_in(0, 10);
            one_of("\0\x01"s);
            if (pattern == CLASS_CAPACITY_PATTERN) {
                bytes_in(4, 12, 2);
            } else {
                any(pattern == CLASS_BASE_PATTERN ? 10 : 22);
            }
        } else if (pattern == CLASS_SALARY_PATTERN) {
            // The tag is left open here, so this record has no fixed first byte and can be
            // recognised only by what comes after it.
            any(1);
            put("\0\0\0"s);
            byte_in(0, 10);
            one_of("\0\x01"s);
            any(4);
            put("\0\0"s);
            any(4);
        } else if (pattern == MONSTER_PATTERN) {
            put("P\0\0\0"s);
            byte_in(0, 0x88);
            any(2);
            put("\0"s);
            name(1, 16);
            put("\0"s);
            zeros(0, 3);
            any(10);
            put("\0\0"s);
            any(12);
        } else if (pattern == WEAPON_SHOP_PATTERN) {
            // The list bytes start at 1, so the zero after each list can only be its terminator.
            // Both lists hold 1 to 11 entries.
            bytes_in(1, 0x43, between(1, 11));
            put("\0"s);
            bytes_in(1, 0x28, between(1, 11));
            put("\0"s);
        } else if (pattern == ITEM_SHOP_PATTERN) {
            bytes_in(1, 0x31, between(6, 11));
            put("\0"s);
        } else if (pattern == MAGIC_SHOP_PATTERN) {
            // Fixed lengths throughout: lists of 8, 4 and 4 bytes from separate ranges, each
            // closed by a zero, 19 bytes in all.
            bytes_in(0x38, 0x5d, 8);
            put("\0"s);
            bytes_in(1, 0x17, 4);
            put("\0"s);
            bytes_in(0x1f, 0x30, 4);
            put("\0"s);
        } else if (pattern == LOOT_SPACE_PATTERN) {
            byte_in(4, 0x42);
            put("\0"s);
            one_of("\x06\x08\x0a");
            put("\0"s);
            // Now and then a list long enough to run the repetition deep.
            const int pairs = chance(3) ? between(300, 2400) : between(1, 30);
            for (int i = 0; i < pairs; ++i) {
                any(1);
                if (chance(50)) {
                    byte_in(1, 8);
                } else {
                    byte_in(0x80, 0x87);
                }
            }
        } else if (pattern == MONSTER_DROP_PATTERN) {
            put("S\0\0\0"s);
            byte_in(0, 0x88);
            bytes_in(0, 0x64, 2);
            put("\0"s);
            any(4);
        } else if (pattern == CONSUMABLE_PATTERN || pattern == GIFT_PATTERN) {
            // Gifts and consumables differ in tag, id range, the byte after the id (zero for
            // gifts, open for consumables) and in the length of the tail.
            const bool gift = pattern == GIFT_PATTERN;
            put(gift ? "l\0\0\0"s : "i\0\0\0"s);
            if (gift) {
                byte_in(0x47, 0x9d);
                put("\0"s);
            } else {
                byte_in(1, 0x46);
                any(1);
            }
            any(2);
            name(1, 16);
            zeros(1, 8);
            // A nonzero byte ends the run of 1 to 8 zeros, so in an unmutated record the run has a
            // definite end.
            byte_in(1, 255);
            any(gift ? 11 : 7);
        } else {
            // A pattern without a branch adds no bytes and marks the test as failed, so a new
            // table cannot pass on random filler alone.
            ADD_FAILURE() << "no record maker for " << pattern;
        }
    }

    // A few changed, dropped or inserted bytes in out[from..].
    void mutate(std::size_t from) {
        const int count = between(1, 3);
        // The size is checked again before each change because an erase may have removed the last
        // byte after `from`; between(0, -1) would break its precondition.
        for (int i = 0; i < count && from < out.size(); ++i) {
            const auto at = from + static_cast<std::size_t>(between(0, static_cast<int>(out.size() - from) - 1));
            switch (between(0, 2)) {
                case 0: out.erase(at, 1); break;
                case 1: out[at] = edge_byte(); break;
                default: out.insert(at, 1, edge_byte()); break;
            }
        }
    }
};

// Adds pieces until the drawn size is reached, so the last one may overshoot it. About 60 percent
// of the pieces are records, a third of them mutated; the others are edge bytes, names and zeros
// that put records at changing offsets.
std::string record_window(std::mt19937& rng, std::string_view pattern) {
    Gen g{rng, {}};
    const auto size = static_cast<std::size_t>(g.between(16, 1200));
    while (g.out.size() < size) {
        const int pick = g.between(0, 99);
        // Taken before the piece is added, so mutate changes this record alone and leaves the
        // earlier ones whole.
        const std::size_t from = g.out.size();
        if (pick < 60) {
            g.record(pattern);
            if (g.chance(35)) g.mutate(from);
        } else if (pick < 80) {
            g.any(g.between(0, 6));
        } else if (pick < 90) {
            g.name(1, 20);
        } else {
            g.zeros(1, 10);
        }
    }
    // Often the window ends inside a record.
    if (g.chance(40)) g.out.resize(static_cast<std::size_t>(g.between(0, static_cast<int>(g.out.size()))));
    return g.out;
}

// A length of 0 is possible, so the empty window is covered as well.
std::string random_window(std::mt19937& rng) {
    std::string window(static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 800)(rng)), '\0');
    for (char& c : window) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
    return window;
}

// The name is for messages only. The text serves both engines and also selects the branch in
// Gen::record.
struct Table {
    const char* name;
    std::string_view text;
};

// Each entry needs a matching branch in Gen::record. The tables draw from one engine in this
// order, so moving an entry changes the windows of those after it.
const Table kTables[] = {
    {"weapon_pattern", WEAPON_PATTERN},
    {"shield_pattern", SHIELD_PATTERN},
    {"accessory_pattern", ACCESSORY_PATTERN},
    {"offense_magic_pattern", OFFENSE_MAGIC_PATTERN},
    {"defense_magic_pattern", DEFENSE_MAGIC_PATTERN},
    {"field_magic_pattern", FIELD_MAGIC_PATTERN},
    {"class_base_pattern", CLASS_BASE_PATTERN},
    {"class_levelup_pattern", CLASS_LEVELUP_PATTERN},
    {"class_salary_pattern", CLASS_SALARY_PATTERN},
    {"class_capacity_pattern", CLASS_CAPACITY_PATTERN},
    {"monster_pattern", MONSTER_PATTERN},
    {"weapon_shop_pattern", WEAPON_SHOP_PATTERN},
    {"item_shop_pattern", ITEM_SHOP_PATTERN},
    {"magic_shop_pattern", MAGIC_SHOP_PATTERN},
    {"loot_space_pattern", LOOT_SPACE_PATTERN},
    {"monster_drop_pattern", MONSTER_DROP_PATTERN},
    {"consumable_pattern", CONSUMABLE_PATTERN},
    {"gift_pattern", GIFT_PATTERN},
};

TEST(PatternPcre2, RecordPatternsAgreeOnEveryMatch) {
    // The fixed seed makes a failure repeatable with the same standard library. The engine's
    // numbers are laid down by the standard, but those of uniform_int_distribution are not, so
    // another library may build other windows.
    std::mt19937 rng(20240611);
    for (const Table& table : kTables) {
        SCOPED_TRACE(table.name);
        Pattern ours = prepare_pattern(table.text);
        const Pcre2Scanner theirs(table.text);
        // Checked before any scan, because a different number of groups would make every pair of
        // matches unequal and hide the real cause.
        ASSERT_EQ(static_cast<std::uint32_t>(ours.group_count), theirs.capture_count());
        std::size_t compared = 0;
        for (int i = 0; i < 1000; ++i) {
            // The first 150 windows are plain random bytes, where matches should be rare; the
            // other 850 are built from records.
            const std::string window = i < 150 ? random_window(rng) : record_window(rng, table.text);
            const std::vector<Match> mine = scan(ours, bytes_of(window));
            ASSERT_TRUE(agree(table.name, window, mine, theirs.scan(bytes_of(window))));
            // Counted only after both scans agreed, so the total stands for matches found by both
            // engines.
            compared += mine.size();
        }
        // Windows built from records must give plenty of matches, or the
        // comparison above would prove little.
        EXPECT_GE(compared, 1000u);
        std::printf("%-22s %zu matches compared\n", table.name, compared);
    }
}

// Where every match opens with the same bytes, a scan looks for them first
// (memchr, then the rest) and tries the pattern only where they stand. The
// table says which bytes each pattern opens with; on windows crowded with
// cut-off and overlapping copies of them, the scan finds what PCRE2 finds.
TEST(PatternPcre2, FixedStartsFindWhatPcre2Finds) {
    const struct {
        std::string_view text;
        std::string fixed;
    } cases[] = {
        {WEAPON_PATTERN, "X\0\0\0"s},
        {CLASS_CAPACITY_PATTERN, "D\0\0\0"s},
        {MONSTER_DROP_PATTERN, "S\0\0\0"s},
        {SHIELD_PATTERN, "^"},       // a class follows
        {CLASS_SALARY_PATTERN, ""},  // any tag byte
        {LOOT_SPACE_PATTERN, ""},    // a class of tags
        {"a", "a"},
        {"ab(c)+", "abc"},
        {"(a)(ba)(b|c)", "aba"},
        {"(ab)+c", "ab"},
        {"a{3}b?", "aaa"},
        {"a?b", ""},
        {"(ab|ac)", ""},
        {"\\x00{20}a", std::string(16, '\0')},  // the search looks for 16 at most
    };
    std::mt19937 rng(4711);
    const auto between = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    std::size_t compared = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Pattern ours = prepare_pattern(c.text);
        // Tests the derived prefix itself, since the scans could agree even if it were shorter
        // than expected. "ab(c)+" gives "abc" because one c is required; "(ab)+c" stops at "ab",
        // where either a or c may follow; "(ab|ac)" gives nothing, although both branches begin
        // with a.
        EXPECT_EQ(fixed_start(ours), c.fixed);
        const Pcre2Scanner theirs(c.text);
        // A window of pieces: the fixed bytes cut off anywhere, bytes the
        // patterns take, and now and then a record of the table.
        const std::string opening = c.fixed.empty() ? "a"s : c.fixed;
        for (int w = 0; w < 400; ++w) {
            std::string window;
            const int pieces = between(0, 24);
            for (int i = 0; i < pieces; ++i) {
                switch (between(0, 3)) {
                    // A prefix of 1 byte up to the whole opening. Several in a row give near
                    // misses such as "aab" or "abaaba", where the search must resume without
                    // skipping a true start.
                    case 0: window += opening.substr(0, static_cast<std::size_t>(between(1, static_cast<int>(opening.size())))); break;
                    case 1: window += opening; break;
                    case 2: window += "abcXDS^\0\x01\x05"s[static_cast<std::size_t>(between(0, 10))]; break;
                    // The length test keeps the short patterns away from record_window, which has
                    // no record for them and would report a failure. The cut to 80 bytes stops one
                    // record window from crowding out the other pieces.
                    default: if (c.text.size() > 40 && between(0, 3) == 0) window += record_window(rng, c.text).substr(0, 80);
                }
            }
            const std::vector<Match> mine = scan(ours, bytes_of(window));
            ASSERT_TRUE(agree(c.text, window, mine, theirs.scan(bytes_of(window))));
            compared += mine.size();
        }
    }
    EXPECT_GE(compared, 5000u);
}

// Table windows hold runs of zero bytes between records, which a scan passes
// over eight at a time where zero cannot begin a match. Runs of every length
// up to 20 at the start, between whole and cut records and at the end leave
// the matches as PCRE2 finds them.
TEST(PatternPcre2, ZeroRunsFindWhatPcre2Finds) {
    const Table tables[] = {
        {"loot_space_pattern", LOOT_SPACE_PATTERN},
        {"weapon_shop_pattern", WEAPON_SHOP_PATTERN},
        {"item_shop_pattern", ITEM_SHOP_PATTERN},
        {"magic_shop_pattern", MAGIC_SHOP_PATTERN},
    };
    std::mt19937 rng(1789);
    std::size_t compared = 0;
    for (const Table& table : tables) {
        SCOPED_TRACE(table.name);
        const Pattern ours = prepare_pattern(table.text);
        const Pcre2Scanner theirs(table.text);
        for (int w = 0; w < 300; ++w) {
            // A new Gen per window starts with empty output while the engine runs on, so the
            // windows differ.
            Gen g{rng, {}};
            const int records = g.between(0, 6);
            for (int i = 0; i < records; ++i) {
                // The run may be empty, so records also stand directly side by side. Lengths up to
                // 20 cover zero, one and two full steps of eight, with every remainder.
                g.zeros(0, 20);
                const std::size_t from = g.out.size();
                g.record(table.text);
                if (g.chance(30)) g.mutate(from);
            }
            // Closes the window with a run of its own; with no records drawn, the window is
            // nothing but zeros, or empty.
            g.zeros(0, 20);
            if (g.chance(30)) g.out.resize(static_cast<std::size_t>(g.between(0, static_cast<int>(g.out.size()))));
            const std::vector<Match> mine = scan(ours, bytes_of(g.out));
            ASSERT_TRUE(agree(table.name, g.out, mine, theirs.scan(bytes_of(g.out))));
            compared += mine.size();
        }
    }
    EXPECT_GE(compared, 2000u);
}

// Random patterns over a few symbols, on short windows over nearly the same
// symbols: greedy and lazy counts, nested groups, alternatives that can match
// nothing and loops over them.
struct PatternGen {
    std::mt19937& rng;

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

    // May return an empty text. Inside a group that yields alternatives such as "(a|)" or "()",
    // which a count can then repeat.
    std::string sequence(int depth) {
        std::string out;
        const int count = between(0, 3);
        for (int i = 0; i < count; ++i) out += element(depth);
        return out;
    }

    std::string element(int depth) {
        static const char* const atoms[] = {
            "a", "b", "-", " ", "\\x00", "\\x85", "\\xFF", "\\x61", "\\+", ".",
            "[ab]", "[\\x00-a]", "[\\s]", "[\\S]", "[\\x00\\s]", "[a\\x85]", "[\\s\\S]", "[b-\\xff]",
        };
        std::string out;
        // The depth limit ends the recursion: element(0) may open a group, element(1) one inside
        // it, and element(2) produces atoms only.
        if (depth < 2 && between(0, 3) == 0) {
            out = "(" + sequence(depth + 1);
            const int more = between(0, 2);
            for (int i = 0; i < more; ++i) out += "|" + sequence(depth + 1);
            out += ")";
        } else {
            out = atoms[between(0, static_cast<int>(std::size(atoms)) - 1)];
        }
        // A lower bound of 0 is allowed, so "{0}" can rule an element out altogether. With m = 1
        // and an extra 2, case 3 gives "{1,3}" and case 4 its lazy form "{1,3}?". Three of the
        // eight draws add no count.
        const int m = between(0, 2);
        switch (between(0, 7)) {
            case 0: out += "?"; break;
            case 1: out += "+"; break;
            case 2: out += "{" + std::to_string(m) + "}"; break;
            case 3: out += "{" + std::to_string(m) + "," + std::to_string(m + between(0, 3)) + "}"; break;
            case 4: out += "{" + std::to_string(m) + "," + std::to_string(m + between(0, 3)) + "}?"; break;
            default: break;
        }
        return out;
    }
};

TEST(PatternPcre2, RandomPatternsAgree) {
    std::mt19937 rng(77);
    PatternGen gen{rng};
    std::size_t compared = 0;
    for (int i = 0; i < 1500; ++i) {
        std::string text = gen.sequence(0);
        // The top-level sequence draws no elements about a quarter of the time; "a" stands in for
        // those, so neither engine is given an empty pattern.
        if (text.empty()) text = "a";
        SCOPED_TRACE(text);
        Pattern ours = prepare_pattern(text);
        const Pcre2Scanner theirs(text);
        ASSERT_EQ(static_cast<std::uint32_t>(ours.group_count), theirs.capture_count());
        for (int w = 0; w < 20; ++w) {
            std::string window(static_cast<std::size_t>(gen.between(0, 12)), '\0');
            static const std::string symbols = "ab\0\x85 -c"s;
            // The index range 0 to 6 matches the seven symbols and must change with them. No
            // literal atom stands for c, so only classes such as "[\S]" or the dot can take it.
            for (char& c : window) c = symbols[static_cast<std::size_t>(gen.between(0, 6))];
            const std::vector<Match> mine = scan(ours, bytes_of(window));
            ASSERT_TRUE(agree(text, window, mine, theirs.scan(bytes_of(window))));
            compared += mine.size();
        }
    }
    // Guards against a generator that has drifted into patterns that rarely match, where agreement
    // would mean little.
    EXPECT_GE(compared, 10000u);
    std::printf("random patterns: %zu matches compared\n", compared);
}

}  // namespace
