// Record pattern matcher: a backtracking virtual machine with an explicit stack.
//
// A pattern text is parsed into a small tree and compiled once into a list of
// instructions. What lies between two choices (bytes and classes at fixed
// counts, group boundaries, groups of such items) becomes one span: a length,
// the runs of bytes that must fall in 256-bit sets, and the group offsets,
// where a group that lies inside the span is one start and length. A span
// cannot backtrack, so it is checked in one step. A count over a span (a class
// repeated, as in a name, or a group of fixed width, as a loot pair) is one
// loop instruction: it takes as many copies as fit and keeps one stack entry
// that gives them back one at a time (lazy: takes one more). Other counts are
// written out as copies with splits, and `+` over such a group loops through a
// split.
//
// An attempt at a start offset runs the program the way a classic
// backtracking VM does: a split continues with its first branch and pushes the
// second, and a failure resumes the latest entry pushed. Group offsets are not
// written while it runs: the spans that matched are logged, an entry remembers
// the log's length and a failure cuts the log back to it, so undoing a path
// costs nothing; a match reads its groups from the log. The stack and the log
// live on the heap, so a repetition that runs to the end of a long window costs
// memory but no call depth. A scan tries only starts whose byte can begin a
// match: where only one can (a record's tag), memchr finds them, and the zero
// bytes between records are passed over eight at a time.
#include "game/pattern.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstddef>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "base/text_codes.h"

namespace {

using ByteSet = std::bitset<256>;

constexpr int UNBOUNDED = -1;
// Counts and program size (instructions, checks, wholes and marks) are capped
// so that a mistyped count cannot blow up the expanded program; the record
// patterns stay far below both.
constexpr int MAX_COUNT = 1000;
constexpr std::size_t MAX_PROGRAM = 200000;

// The parsed pattern is one list of nodes that refer to each other by index,
// so that parsing allocates once: a group links its alternatives, an
// alternative its items.
enum class Kind : std::uint8_t { Byte, Group, Alternative };

struct Node {
    Kind kind = Kind::Byte;
    bool lazy = false;
    ByteSet set{};   // a byte: the values it admits
    int group = 0;   // a group: its number
    int first = -1;  // a group: its first alternative; an alternative: its first item
    int next = -1;   // the next item, or the next alternative
    int min = 1;
    int max = 1;     // UNBOUNDED for `+`
};

std::string printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += "<0x";
            append_hex(out, byte, 2);
            out += '>';
        }
    }
    return out;
}

const ByteSet& whitespace() {
    static const ByteSet w = [] {
        ByteSet bytes;
        for (int b : {0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x1c, 0x1d, 0x1e, 0x1f, 0x20, 0x85, 0xa0}) {
            bytes.set(static_cast<std::size_t>(b));
        }
        return bytes;
    }();
    return w;
}

// The lowest byte in a set that is not empty.
int lowest(const ByteSet& set) {
    int low = 0;
    for (ByteSet rest = set; low < 256; low += 64, rest >>= 64) {
        const std::uint64_t word = (rest & ByteSet(~std::uint64_t{0})).to_ullong();
        if (word != 0) return low + std::countr_zero(word);
    }
    return low;
}

// The bytes from low to high, set a word at a time.
ByteSet byte_range(int low, int high) {
    return (ByteSet().set() >> static_cast<std::size_t>(255 - (high - low))) << static_cast<std::size_t>(low);
}

bool is_special(char c) {
    switch (c) {
        case '(': case ')': case '[': case ']': case '{': case '}': case '|':
        case '.': case '?': case '+': case '^': case '\\': case '-':
            return true;
        default:
            return false;
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Parser {
public:
    // Most bytes of a record pattern are written \xNN: a quarter of the
    // text is room enough for its nodes, and for its program.
    explicit Parser(std::string_view text) : text_(text) { nodes_.reserve(text.size() / 4 + 8); }

    // The top sequence, as an alternative.
    int parse() {
        const int top = sequence();
        if (!at_end()) fail(peek() == '|' ? "alternatives outside a group" : "unmatched ')'");
        return top;
    }

    int group_count() const { return groups_; }
    std::vector<Node>& nodes() { return nodes_; }

private:
    [[noreturn]] void fail(const std::string& why) const {
        fatal("bad record pattern (" + why + " at offset " + std::to_string(pos_) +
              "): " + printable(text_));
    }

    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    char next() {
        if (at_end()) fail("unexpected end");
        return text_[pos_++];
    }

    int add(const Node& node) {
        nodes_.push_back(node);
        return static_cast<int>(nodes_.size() - 1);
    }

    Node& node(int index) { return nodes_[static_cast<std::size_t>(index)]; }

    int sequence() {
        const int alternative = add(Node{Kind::Alternative});
        int last = -1;
        while (!at_end() && peek() != '|' && peek() != ')') {
            const int item = atom();
            quantifier(node(item));
            (last < 0 ? node(alternative).first : node(last).next) = item;
            last = item;
        }
        return alternative;
    }

    int atom() {
        char c = next();
        if (c == '(') {
            const int group = add(Node{Kind::Group});
            node(group).group = ++groups_;
            int last = sequence();
            node(group).first = last;
            while (!at_end() && peek() == '|') {
                ++pos_;
                const int alternative = sequence();
                node(last).next = alternative;
                last = alternative;
            }
            if (at_end() || next() != ')') fail("unclosed group");
            return group;
        }
        ByteSet set;
        if (c == '[') {
            set = bracket();
        } else if (c == '.') {
            set.set();
        } else if (c == '\\') {
            if (!at_end() && (peek() == 's' || peek() == 'S')) fail("\\s outside a class");
            set.set(escaped());
        } else if (literal_outside(c)) {
            set.set(static_cast<unsigned char>(c));
        } else {
            --pos_;
            fail("unexpected character");
        }
        return add(Node{Kind::Byte, false, set});
    }

    // `*` and `$` are not special in the notation, but every regular-expression
    // engine reads them as operators, so a pattern that used them bare would
    // mean different things to different readers; they must be written \x2a, \x24.
    static bool literal_outside(char c) {
        return c >= 0x20 && c < 0x7f && (!is_special(c) || c == '-') && c != '*' && c != '$';
    }

    // Inside brackets only the backslash, the brackets, the caret and the
    // hyphen are special; parentheses and the like stand for themselves, as in
    // the class [\x01-(].
    static bool literal_inside(char c) {
        return c >= 0x20 && c < 0x7f && c != '\\' && c != '[' && c != ']' && c != '^' && c != '-';
    }

    // The byte written after a backslash (the backslash already read).
    std::size_t escaped() {
        char c = next();
        if (c == 'x') {
            int high = hex_value(next());
            int low = hex_value(next());
            if (high < 0 || low < 0) fail("\\x needs two hex digits");
            return static_cast<std::size_t>(high * 16 + low);
        }
        if (!is_special(c)) fail("unknown escape");
        return static_cast<unsigned char>(c);
    }

    // One end of a range or a single byte inside brackets; -1 for \s or \S,
    // whose bytes are added to `set` directly.
    int class_byte(ByteSet& set) {
        char c = next();
        if (c == '\\') {
            if (!at_end() && (peek() == 's' || peek() == 'S')) {
                const ByteSet& w = whitespace();
                set |= next() == 's' ? w : ~w;
                return -1;
            }
            return static_cast<int>(escaped());
        }
        if (!literal_inside(c)) {
            --pos_;
            fail(c == '^' ? "negated or caret class" : "unexpected character in class");
        }
        return static_cast<unsigned char>(c);
    }

    ByteSet bracket() {
        ByteSet set;
        if (!at_end() && peek() == ']') fail("empty class");
        while (next() != ']') {
            --pos_;
            int low = class_byte(set);
            if (at_end() || peek() != '-') {
                if (low >= 0) set.set(static_cast<std::size_t>(low));
                continue;
            }
            ++pos_;
            int high = !at_end() && peek() == ']' ? -1 : class_byte(set);
            if (low < 0 || high < 0) fail("range end is not a byte");
            if (low > high) fail("range out of order");
            set |= byte_range(low, high);
        }
        return set;
    }

    int number() {
        int value = 0;
        std::size_t digits = 0;
        while (!at_end() && peek() >= '0' && peek() <= '9') {
            value = value * 10 + (next() - '0');
            if (value > MAX_COUNT) fail("count too large");
            ++digits;
        }
        if (digits == 0) fail("count expected");
        return value;
    }

    void quantifier(Node& node) {
        if (at_end()) return;
        if (peek() == '?') {
            ++pos_;
            node.min = 0;
        } else if (peek() == '+') {
            ++pos_;
            node.max = UNBOUNDED;
        } else if (peek() == '{') {
            ++pos_;
            node.min = node.max = number();
            bool ranged = !at_end() && peek() == ',';
            if (ranged) {
                ++pos_;
                node.max = number();
                if (node.max < node.min) fail("count range out of order");
            }
            if (next() != '}') fail("unclosed count");
            if (ranged && !at_end() && peek() == '?') {
                ++pos_;
                node.lazy = true;
            }
        } else {
            return;
        }
        if (!at_end() && (peek() == '?' || peek() == '+' || peek() == '{')) fail("repeated quantifier");
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int groups_ = 0;
    std::vector<Node> nodes_;
};

enum class Op : std::uint8_t {
    Span,    // the bytes of spans[a]
    Loop,    // spans[a] repeated b to c times (c UNBOUNDED for `+`), greedy or lazy
    Split,   // continue at a; on failure resume at b
    Jump,    // continue at a
    Repeat,  // end of a `+` iteration over a group: loop back to a, else fall through (see attempt)
    Match,
};

struct Inst {
    Op op = Op::Match;
    bool lazy = false;
    int a = 0;
    int b = 0;  // Split: the second branch; Loop: the fewest copies; Repeat: the slot of the iteration's start, or -1
    int c = 0;  // Loop: the most copies
};

// The bytes from `offset` to `end` of a span must be in `set` (a copy, so
// that a check reads one place).
struct Check {
    std::int64_t offset = 0;
    std::int64_t end = 0;
    ByteSet set;
};

// A group that starts and ends in a span: `length` bytes from the span's
// start plus `offset`.
struct Whole {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::size_t group = 0;
};

// Slot `slot` gets the span's start plus `offset`: slot 2k is where group k
// starts, 2k + 1 where it ends, for a group that reaches beyond the span; a
// loop over a group that can match nothing keeps where each iteration starts
// in a slot of its own.
struct Mark {
    std::int64_t offset = 0;
    int slot = 0;
};

// Bytes that admit no choice. Its checks, wholes and marks are ranges of the
// program's lists, each in the order of their offsets.
struct Span {
    std::int64_t length = 0;
    std::size_t checks = 0;
    std::size_t checks_end = 0;
    std::size_t wholes = 0;
    std::size_t wholes_end = 0;
    std::size_t marks = 0;
    std::size_t marks_end = 0;
    bool logged = false;  // it has wholes or marks: a match needs to know where it stood
};

}  // namespace

struct PatternProgram {
    std::vector<Inst> code;
    std::vector<Span> spans;
    std::vector<Check> checks;
    std::vector<Whole> wholes;
    std::vector<Mark> marks;
    // Two per group (group 0 included), then one per loop over a group that
    // can match nothing.
    int slot_count = 0;
    ByteSet first;             // bytes that can begin a match
    int first_byte = -1;       // the only byte that can, or -1
    bool empty_start = false;  // a match can end where it starts
    std::string prefix;        // bytes that every match starts with, in order (may be none)
};

namespace {

class Compiler {
public:
    Compiler(PatternProgram& program, const std::vector<Node>& nodes, std::string_view text)
        : p_(program), nodes_(nodes), text_(text) {
        p_.code.reserve(text.size() / 4 + 8);
        p_.spans.reserve(text.size() / 4 + 8);
        p_.checks.reserve(text.size() / 4 + 8);
        p_.wholes.reserve(text.size() / 4 + 8);
        p_.marks.reserve(text.size() / 4 + 8);
    }

    void sequence(int alternative) {
        for (int i = node(alternative).first; i >= 0; i = node(i).next) repeated(node(i));
    }

    // Adds the bytes that can begin a match of the alternative to `first`;
    // true when it can match nothing, so that what follows can begin one too.
    bool first_bytes(int alternative, ByteSet& first) const {
        for (int i = node(alternative).first; i >= 0; i = node(i).next) {
            const Node& item = node(i);
            bool empty = item.min == 0;
            if (item.max != 0 && item.kind == Kind::Byte) first |= item.set;
            for (int inner = item.first; item.max != 0 && inner >= 0; inner = node(inner).next) {
                if (first_bytes(inner, first)) empty = true;
            }
            if (!empty) return false;
        }
        return true;
    }

    int emit(Op op, int a = 0, int b = 0) {
        grow();
        building_ = -1;
        p_.code.push_back(Inst{op, false, a, b, 0});
        return static_cast<int>(p_.code.size() - 1);
    }

private:
    const Node& node(int index) const { return nodes_[static_cast<std::size_t>(index)]; }
    int here() const { return static_cast<int>(p_.code.size()); }

    // The next instruction's index, as a branch target: the span before it
    // must not take in what follows, or a branch there would skip it.
    int label() {
        building_ = -1;
        return here();
    }

    // Counts an instruction, check, whole or mark about to be added.
    void grow() {
        if (++size_ > MAX_PROGRAM) fatal("bad record pattern (too large when expanded): " + printable(text_));
    }

    bool can_be_empty(const Node& item) const {
        if (item.min == 0) return true;
        if (item.kind == Kind::Byte) return false;
        for (int alternative = item.first; alternative >= 0; alternative = node(alternative).next) {
            bool empty = true;
            for (int i = node(alternative).first; i >= 0 && empty; i = node(i).next) empty = can_be_empty(node(i));
            if (empty) return true;
        }
        return false;
    }

    // The bytes one copy of an item always takes: 1 for a byte; for a group
    // with one alternative of such items at fixed counts, their sum; -1 where
    // there is a choice. Capped far above any window, so that nested counts
    // cannot overflow (such a pattern is too large to compile anyway).
    std::int64_t fixed_width(const Node& item) const {
        constexpr std::int64_t WIDEST = std::int64_t{1} << 40;
        if (item.kind == Kind::Byte) return 1;
        const Node& alternative = node(item.first);
        if (alternative.next >= 0) return -1;
        std::int64_t width = 0;
        for (int i = alternative.first; i >= 0; i = node(i).next) {
            const std::int64_t one = fixed_width(node(i));
            if (one < 0 || node(i).min != node(i).max) return -1;
            width = std::min(width + one * node(i).min, WIDEST);
        }
        return width;
    }

    int new_span() {
        p_.spans.push_back(Span{0, p_.checks.size(), p_.checks.size(), p_.wholes.size(), p_.wholes.size(),
                                p_.marks.size(), p_.marks.size()});
        return static_cast<int>(p_.spans.size() - 1);
    }

    // The span that fixed items go into: the one being built, or a new one.
    Span& span() {
        if (building_ < 0) {
            const int index = new_span();
            emit(Op::Span, index);
            building_ = index;
        }
        return p_.spans[static_cast<std::size_t>(building_)];
    }

    void bytes(const ByteSet& set, int count) {
        if (count == 0) return;
        Span& s = span();
        if (s.checks_end > s.checks && p_.checks.back().end == s.length && p_.checks.back().set == set) {
            p_.checks.back().end += count;
        } else if (!set.all()) {
            grow();
            p_.checks.push_back(Check{s.length, s.length + count, set});
            s.checks_end = p_.checks.size();
        }
        s.length += count;
    }

    void mark(int slot) {
        Span& s = span();
        grow();
        p_.marks.push_back(Mark{s.length, slot});
        s.marks_end = p_.marks.size();
        s.logged = true;
    }

    // The end of a group. Where its start is in this span, it is the span's
    // last mark (a group inside it that ended there too is a whole), and
    // the two become a whole, so that a match writes the group in one step.
    void close(int group) {
        Span& s = span();
        if (s.marks_end > s.marks && p_.marks.back().slot == 2 * group) {
            const std::int64_t start = p_.marks.back().offset;
            p_.marks.pop_back();
            s.marks_end = p_.marks.size();
            p_.wholes.push_back(Whole{start, s.length - start, static_cast<std::size_t>(group)});
            s.wholes_end = p_.wholes.size();
            s.logged = true;
            return;
        }
        mark(2 * group + 1);
    }

    void repeated(const Node& item) {
        const std::int64_t width = fixed_width(item);
        if (width >= 0 && item.min == item.max) {
            if (item.kind == Kind::Byte) bytes(item.set, item.min);
            for (int i = 0; item.kind == Kind::Group && i < item.min; ++i) fixed_group(item);
            return;
        }
        // A loop rewrites its group's offsets as it gives copies back, so it
        // must take at least one copy of a group; a byte has no offsets.
        if (width > 0 && (item.kind == Kind::Byte || item.min > 0)) {
            const int body = building_ = new_span();
            if (item.kind == Kind::Byte) {
                bytes(item.set, 1);
            } else {
                fixed_group(item);
            }
            emit(Op::Loop, body, item.min);
            p_.code.back().c = item.max;
            p_.code.back().lazy = item.lazy;
            return;
        }
        int mandatory = item.max == UNBOUNDED ? item.min - 1 : item.min;
        for (int i = 0; i < mandatory; ++i) once(item);
        if (item.max == UNBOUNDED) {
            // An iteration of a group that can match nothing must not loop
            // forever: as in Perl and PCRE, an iteration that consumed nothing
            // ends the loop, and the pattern goes on after it.
            int start_slot = -1;
            if (can_be_empty(item)) start_slot = p_.slot_count++;
            int top = label();
            if (start_slot >= 0) mark(start_slot);
            once(item);
            emit(Op::Repeat, top, start_slot);
            return;
        }
        // Optional copies nest: skipping one skips all later ones, so a greedy
        // count tries n, n-1, ... repetitions in that order, a lazy one m, m+1, ...
        const std::size_t base = pending_.size();
        for (int i = item.min; i < item.max; ++i) {
            pending_.push_back(emit(Op::Split));
            p_.code.back().a = label();
            once(item);
        }
        const int after = label();
        for (std::size_t i = base; i < pending_.size(); ++i) {
            Inst& split = p_.code[static_cast<std::size_t>(pending_[i])];
            split.b = after;
            if (item.lazy) std::swap(split.a, split.b);
        }
        pending_.resize(base);
    }

    // One copy of a group whose items all go into the span being built.
    void fixed_group(const Node& group) {
        mark(2 * group.group);
        sequence(group.first);
        close(group.group);
    }

    // One copy of a group, its alternatives tried in order.
    void once(const Node& group) {
        mark(2 * group.group);
        const std::size_t base = pending_.size();
        for (int alternative = group.first; alternative >= 0; alternative = node(alternative).next) {
            int split = -1;
            if (node(alternative).next >= 0) {
                split = emit(Op::Split);
                p_.code.back().a = label();
            }
            sequence(alternative);
            if (split >= 0) {
                pending_.push_back(emit(Op::Jump));
                p_.code[static_cast<std::size_t>(split)].b = label();
            }
        }
        if (pending_.size() > base) {
            const int after = label();
            for (std::size_t i = base; i < pending_.size(); ++i) {
                p_.code[static_cast<std::size_t>(pending_[i])].a = after;
            }
            pending_.resize(base);
        }
        close(group.group);
    }

    PatternProgram& p_;
    const std::vector<Node>& nodes_;
    std::string_view text_;
    std::size_t size_ = 0;      // instructions, checks, wholes and marks so far
    int building_ = -1;         // the span that fixed items go into, or -1
    std::vector<int> pending_;  // splits and jumps whose target comes later
};

constexpr std::size_t LONGEST_PREFIX = 16;

// Appends the span's bytes to `prefix` while each admits a single byte;
// true when all of them did and there is room for more.
bool fixed_bytes(const PatternProgram& p, const Span& span, std::string& prefix) {
    std::int64_t at = 0;
    for (std::size_t i = span.checks; i < span.checks_end; ++i) {
        const Check& check = p.checks[i];
        if (check.offset != at || check.set.count() != 1) return false;
        const auto byte = static_cast<char>(lowest(check.set));
        for (; at < check.end; ++at) {
            if (prefix.size() == LONGEST_PREFIX) return false;
            prefix += byte;
        }
    }
    return at == span.length;
}

// The bytes that the program consumes before its first choice, where each
// admits a single byte: a match can start only where they stand.
void find_prefix(PatternProgram& p) {
    for (const Inst& inst : p.code) {
        if (inst.op != Op::Span && inst.op != Op::Loop) return;
        const Span& span = p.spans[static_cast<std::size_t>(inst.a)];
        const int copies = inst.op == Op::Loop ? inst.b : 1;
        for (int i = 0; i < copies; ++i) {
            if (!fixed_bytes(p, span, p.prefix)) return;
        }
        if (inst.op == Op::Loop) return;
    }
}

// A choice to come back to: the branch at pc, from position `pos`; or the
// loop at pc with `count` copies from `pos`. `log` is the length of the log
// of matched spans when the choice was made.
enum class Choice : std::uint8_t { Branch, Loop };

struct Frame {
    int pc = 0;
    Choice kind = Choice::Branch;
    std::int64_t pos = 0;
    std::int64_t count = 0;
    std::size_t log = 0;
};

// A span that matched at `pos`.
struct Logged {
    const Span* span = nullptr;
    std::int64_t pos = 0;
};

// Buffers reused by every attempt of a scan, so attempts allocate nothing.
struct Workspace {
    std::vector<Frame> stack;
    std::vector<Logged> log;  // the spans with wholes or marks on the path taken
};

// Whether the span's bytes stand at `pos`.
bool fits(const PatternProgram& p, const Span& span, std::span<const std::uint8_t> window, std::int64_t pos) {
    if (static_cast<std::int64_t>(window.size()) - pos < span.length) return false;
    const std::uint8_t* at = window.data() + pos;
    const Check* const last = p.checks.data() + span.checks_end;
    for (const Check* check = p.checks.data() + span.checks; check != last; ++check) {
        std::int64_t k = check->offset;
        do {
            if (!check->set[at[k]]) return false;
        } while (++k < check->end);
    }
    return true;
}

// How many copies of the span stand one after another from `pos`, up to
// `most` (UNBOUNDED: no limit).
std::int64_t copies(const PatternProgram& p, const Span& span, std::span<const std::uint8_t> window,
                    std::int64_t pos, int most) {
    const auto limit = most == UNBOUNDED ? static_cast<std::int64_t>(window.size()) : most;
    std::int64_t count = 0;
    if (span.length == 1) {
        // One byte a copy, as in a name: no need to go through fits().
        const std::int64_t end = std::min(limit, static_cast<std::int64_t>(window.size()) - pos);
        if (span.checks == span.checks_end) return end;
        const ByteSet& set = p.checks[span.checks].set;
        while (count < end && set[window[static_cast<std::size_t>(pos + count)]]) ++count;
        return count;
    }
    while (count < limit && fits(p, span, window, pos + count * span.length)) ++count;
    return count;
}

// The offset that the log gives `slot` last, or -1.
std::int64_t logged_at(const PatternProgram& p, const Workspace& ws, int slot) {
    for (auto entry = ws.log.rbegin(); entry != ws.log.rend(); ++entry) {
        const Span& span = *entry->span;
        for (std::size_t i = span.marks_end; i > span.marks; --i) {
            if (p.marks[i - 1].slot == slot) return entry->pos + p.marks[i - 1].offset;
        }
    }
    return -1;
}

// A loop's next count, after a failure with the one before: greedy loops
// give a copy back, lazy ones take one more where it fits. Pushes the count
// after it while there is one; false when this one cannot be had.
bool resume_loop(const PatternProgram& p, const Frame& frame, std::span<const std::uint8_t> window, Workspace& ws,
                 std::int64_t& pos) {
    const Inst& inst = p.code[static_cast<std::size_t>(frame.pc)];
    const Span& body = p.spans[static_cast<std::size_t>(inst.a)];
    const std::int64_t count = frame.count;
    const std::int64_t last = frame.pos + (count - 1) * body.length;
    if (inst.lazy && !fits(p, body, window, last)) return false;
    if (inst.lazy ? inst.c == UNBOUNDED || count < inst.c : count > inst.b)
        ws.stack.push_back(Frame{frame.pc, Choice::Loop, frame.pos, inst.lazy ? count + 1 : count - 1, frame.log});
    if (count > 0 && body.logged) ws.log.push_back(Logged{&body, last});
    pos = frame.pos + count * body.length;
    return true;
}

// One attempt at `start`: the end of the match, whose spans are then in
// ws.log, or -1.
std::int64_t attempt(const PatternProgram& p, std::span<const std::uint8_t> window, std::int64_t start,
                     Workspace& ws) {
    ws.stack.clear();
    ws.log.clear();
    int pc = 0;
    std::int64_t pos = start;
    for (;;) {
        bool alive = true;
        while (alive) {
            const Inst& inst = p.code[static_cast<std::size_t>(pc)];
            switch (inst.op) {
                case Op::Span: {
                    const Span& span = p.spans[static_cast<std::size_t>(inst.a)];
                    alive = fits(p, span, window, pos);
                    if (alive && span.logged) ws.log.push_back(Logged{&span, pos});
                    pos += span.length;
                    ++pc;
                    break;
                }
                case Op::Loop: {
                    const Span& body = p.spans[static_cast<std::size_t>(inst.a)];
                    // The copies to take now: the fewest, or all that fit.
                    const std::int64_t count = copies(p, body, window, pos, inst.lazy ? inst.b : inst.c);
                    alive = count >= inst.b;
                    if (!alive) break;
                    if (inst.lazy ? inst.c == UNBOUNDED || count < inst.c : count > inst.b) {
                        const std::int64_t next = inst.lazy ? count + 1 : count - 1;
                        ws.stack.push_back(Frame{pc, Choice::Loop, pos, next, ws.log.size()});
                    }
                    if (count > 0 && body.logged) ws.log.push_back(Logged{&body, pos + (count - 1) * body.length});
                    pos += count * body.length;
                    ++pc;
                    break;
                }
                case Op::Split:
                    ws.stack.push_back(Frame{inst.b, Choice::Branch, pos, 0, ws.log.size()});
                    pc = inst.a;
                    break;
                case Op::Jump:
                    pc = inst.a;
                    break;
                case Op::Repeat:
                    if (inst.b >= 0 && logged_at(p, ws, inst.b) == pos) {
                        ++pc;
                    } else {
                        ws.stack.push_back(Frame{pc + 1, Choice::Branch, pos, 0, ws.log.size()});
                        pc = inst.a;
                    }
                    break;
                case Op::Match:
                    return pos;
            }
        }
        // Back to the latest choice still open.
        for (;;) {
            if (ws.stack.empty()) return -1;
            const Frame frame = ws.stack.back();
            ws.stack.pop_back();
            ws.log.resize(frame.log);
            pc = frame.pc;
            pos = frame.pos;
            if (frame.kind == Choice::Branch) break;
            if (resume_loop(p, frame, window, ws, pos)) {
                ++pc;
                break;
            }
        }
    }
}

// The first offset at or after `s` whose byte can begin a match, or the
// window's size. Table windows hold long runs of zero bytes between records:
// where zero cannot begin a match, they go eight at a time.
std::int64_t next_start(const PatternProgram& p, std::span<const std::uint8_t> window, std::int64_t s) {
    const auto size = static_cast<std::int64_t>(window.size());
    const bool skip_zeros = !p.first[0];
    while (s < size) {
        std::uint64_t eight = 1;
        if (skip_zeros && size - s >= 8) std::memcpy(&eight, window.data() + s, 8);
        if (eight == 0) {
            s += 8;
        } else if (p.first[window[static_cast<std::size_t>(s)]]) {
            break;
        } else {
            ++s;
        }
    }
    return s;
}

// The first match that starts at or after `from`: its start, or -1. Its end
// goes to `end` and its spans are in ws.log.
std::int64_t find_next(const Pattern& pattern, std::span<const std::uint8_t> window, std::int64_t from,
                       Workspace& ws, std::int64_t& end) {
    if (!pattern.program) fatal("search with a pattern that was never prepared");
    if (from < 0) fatal("search from a negative offset");
    const PatternProgram& p = *pattern.program;
    const auto size = static_cast<std::int64_t>(window.size());
    for (std::int64_t s = from; s <= size; ++s) {
        if (!p.empty_start) {
            if (p.first_byte >= 0) {
                const auto rest = static_cast<std::size_t>(size - s);
                const void* found = rest > 0 ? std::memchr(window.data() + s, p.first_byte, rest) : nullptr;
                if (!found) return -1;
                s = static_cast<const std::uint8_t*>(found) - window.data();
            } else {
                s = next_start(p, window, s);
                if (s == size) return -1;
            }
        }
        end = attempt(p, window, s, ws);
        if (end >= 0) return s;
    }
    return -1;
}

// The groups of the match that find_next found, from its log, into groups
// that hold no value yet.
void put_groups(const PatternProgram& p, const Workspace& ws, std::int64_t start, std::int64_t end,
                std::span<GroupSpan> groups) {
    // Offsets below the window's length, which the scan has checked fits.
    const auto offset = [](std::int64_t value) { return static_cast<std::int32_t>(value); };
    groups[0] = GroupSpan{true, offset(start), offset(end - start)};
    for (const Logged& entry : ws.log) {
        const Span& span = *entry.span;
        const Whole* const wholes_end = p.wholes.data() + span.wholes_end;
        for (const Whole* whole = p.wholes.data() + span.wholes; whole != wholes_end; ++whole) {
            groups[whole->group] = GroupSpan{true, offset(entry.pos + whole->offset), offset(whole->length)};
        }
        for (std::size_t i = span.marks; i < span.marks_end; ++i) {
            const Mark& m = p.marks[i];
            const auto slot = static_cast<std::size_t>(m.slot);
            if (slot / 2 >= groups.size()) continue;  // a loop's own slot
            GroupSpan& group = groups[slot / 2];
            if (slot % 2 == 0) {
                group.start = offset(entry.pos + m.offset);
            } else {
                group.matched = true;
                group.length = offset(entry.pos + m.offset - group.start);
            }
        }
    }
}

// A group's offsets are 32-bit.
void require_offsets_fit(std::span<const std::uint8_t> window) {
    if (window.size() > static_cast<std::size_t>(INT32_MAX)) fatal("a window of 2 GiB or more cannot be scanned");
}

}  // namespace

Pattern prepare_pattern(std::string_view text) {
    Parser parser(text);
    const int top = parser.parse();
    auto program = std::make_shared<PatternProgram>();
    program->slot_count = 2 * (parser.group_count() + 1);
    Compiler compiler(*program, parser.nodes(), text);
    compiler.sequence(top);
    compiler.emit(Op::Match);
    // Starts whose byte is in none of `first` are skipped without running
    // the program; where it holds one byte, memchr finds them.
    program->empty_start = compiler.first_bytes(top, program->first);
    if (program->first.count() == 1) program->first_byte = lowest(program->first);
    find_prefix(*program);
    return Pattern{std::move(program), parser.group_count()};
}

std::string_view fixed_start(const Pattern& pattern) {
    if (!pattern.program) fatal("a pattern that was never prepared");
    return pattern.program->prefix;
}

std::optional<Match> search(const Pattern& pattern, std::span<const std::uint8_t> window,
                            std::int64_t from) {
    require_offsets_fit(window);
    Workspace ws;
    std::int64_t end = 0;
    const std::int64_t start = find_next(pattern, window, from, ws, end);
    if (start < 0) return std::nullopt;
    Match match{start, end, std::vector<GroupSpan>(static_cast<std::size_t>(pattern.group_count) + 1)};
    put_groups(*pattern.program, ws, start, end, match.groups);
    return match;
}

void scan_into(const Pattern& pattern, std::span<const std::uint8_t> window, Matches& matches) {
    require_offsets_fit(window);
    Workspace ws;
    matches.stride = static_cast<std::size_t>(pattern.group_count) + 1;
    matches.groups.clear();
    std::int64_t from = 0;
    std::int64_t end = 0;
    const auto size = static_cast<std::int64_t>(window.size());
    for (std::int64_t start = 0; from <= size && (start = find_next(pattern, window, from, ws, end)) >= 0;) {
        // Room for as many records as the window holds of the first one's
        // length: growing the buffer would move every group found so far.
        if (matches.groups.empty() && end > start)
            matches.groups.reserve(matches.stride * static_cast<std::size_t>(size / (end - start) + 1));
        matches.groups.resize(matches.groups.size() + matches.stride);
        put_groups(*pattern.program, ws, start, end, std::span(matches.groups).last(matches.stride));
        // A record never matches nothing; stepping past an empty match keeps
        // the scan finite for a pattern that could.
        from = end > start ? end : end + 1;
    }
}

std::vector<Match> scan(const Pattern& pattern, std::span<const std::uint8_t> window) {
    Matches found;
    scan_into(pattern, window, found);
    std::vector<Match> matches(match_count(found));
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const MatchGroups groups = match_groups(found, i);
        matches[i].start = groups[0].start;
        matches[i].end = groups[0].start + groups[0].length;
        matches[i].groups.assign(groups.begin(), groups.end());
    }
    return matches;
}

std::size_t match_count(const Matches& matches) { return matches.groups.size() / matches.stride; }

MatchGroups match_groups(const Matches& matches, std::size_t i) {
    return MatchGroups(matches.groups).subspan(i * matches.stride, matches.stride);
}

MatchIterator begin(const Matches& matches) { return {matches.groups.data(), matches.stride}; }
MatchIterator end(const Matches& matches) {
    return {matches.groups.data() + match_count(matches) * matches.stride, matches.stride};
}

std::span<const std::uint8_t> group_bytes(const Match& match, std::span<const std::uint8_t> window,
                                          int k) {
    return group_bytes(MatchGroups(match.groups), window, k);
}

std::span<const std::uint8_t> group_bytes(MatchGroups groups, std::span<const std::uint8_t> window, int k) {
    if (k < 0 || static_cast<std::size_t>(k) >= groups.size()) {
        fatal("no capture group " + std::to_string(k) + " in the match");
    }
    const GroupSpan& group = groups[static_cast<std::size_t>(k)];
    if (!group.matched) return {};
    if (group.start < 0 || group.length < 0 ||
        group.start + group.length > static_cast<std::int64_t>(window.size())) {
        fatal("capture group " + std::to_string(k) + " lies outside the window");
    }
    return window.subspan(static_cast<std::size_t>(group.start), static_cast<std::size_t>(group.length));
}
