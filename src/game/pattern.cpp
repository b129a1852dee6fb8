// Record pattern matcher: a backtracking virtual machine with an explicit stack.
//
// A pattern text is parsed into a small tree and compiled once into a list of
// instructions: byte sets (256-bit), splits, jumps, position saves and a loop
// instruction for `+`. Counted repetitions are written out as copies, so the
// program needs no counters; the copies a count makes of one byte class are
// one instruction that takes that many bytes (a record's fields are mostly
// [\s\S]{2} and [\s\S]{4}). An attempt at a start offset runs the program the
// way a classic backtracking VM does: a split continues with its first branch
// and pushes the second; a save pushes the slot's old value before writing it;
// a failure pops entries, restoring slots, until it reaches a branch to resume.
// The stack lives on the heap, so a repetition that runs to the end of a long
// window costs memory but no call depth. Where every match starts with the
// same bytes (a record's tag and its three zero bytes), the scan looks for
// them with memchr and memcmp and tries only where they stand.
#include "game/pattern.h"

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "base/text_codes.h"

namespace {

using ByteSet = std::bitset<256>;

constexpr int UNBOUNDED = -1;
// Counts and program size are capped so that a mistyped count cannot blow up
// the expanded program; the record patterns stay far below both.
constexpr int MAX_COUNT = 1000;
constexpr std::size_t MAX_PROGRAM = 100000;

enum class Op : std::uint8_t {
    Set,     // consume b bytes, each in sets[a]
    Skip,    // consume a bytes, whatever they are
    Split,   // continue at a; on failure resume at b
    Jump,    // continue at a
    Save,    // slots[a] = position
    Repeat,  // end of a `+` iteration: loop back to a, else fall through (see run)
    Match,
};

struct Inst {
    Op op = Op::Match;
    int a = 0;
    int b = 0;  // Set: the count; Split: the second branch; Repeat: slot holding the iteration start, or -1
};

struct Node;
using Sequence = std::vector<Node>;

struct Node {
    bool is_group = false;
    int set = 0;    // a byte: index into the set table
    int group = 0;  // a group: its number
    std::vector<Sequence> alternatives;
    int min = 1;
    int max = 1;  // UNBOUNDED for `+`
    bool lazy = false;
};

// A backtracking entry: either a branch to resume (slot < 0; value is the
// position) or an undo record (slots[slot] gets value back).
struct Frame {
    int pc = 0;
    int slot = -1;
    std::int64_t value = 0;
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

ByteSet whitespace() {
    ByteSet w;
    for (int b : {0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x1c, 0x1d, 0x1e, 0x1f, 0x20, 0x85, 0xa0}) {
        w.set(static_cast<std::size_t>(b));
    }
    return w;
}

bool is_special(char c) {
    return std::string_view("()[]{}|.?+^\\-").find(c) != std::string_view::npos;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Sequence parse() {
        Sequence top = sequence();
        if (!at_end()) fail(peek() == '|' ? "alternatives outside a group" : "unmatched ')'");
        return top;
    }

    int group_count() const { return groups_; }
    std::vector<ByteSet>& sets() { return sets_; }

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

    int add_set(const ByteSet& set) {
        sets_.push_back(set);
        return static_cast<int>(sets_.size() - 1);
    }

    Sequence sequence() {
        Sequence seq;
        while (!at_end() && peek() != '|' && peek() != ')') {
            seq.push_back(atom());
            quantifier(seq.back());
        }
        return seq;
    }

    Node atom() {
        Node node;
        char c = next();
        if (c == '(') {
            node.is_group = true;
            node.group = ++groups_;
            node.alternatives.push_back(sequence());
            while (!at_end() && peek() == '|') {
                ++pos_;
                node.alternatives.push_back(sequence());
            }
            if (at_end() || next() != ')') fail("unclosed group");
        } else if (c == '[') {
            node.set = add_set(bracket());
        } else if (c == '.') {
            node.set = add_set(ByteSet().set());
        } else if (c == '\\') {
            if (!at_end() && (peek() == 's' || peek() == 'S')) fail("\\s outside a class");
            node.set = add_set(ByteSet().set(escaped()));
        } else if (literal_outside(c)) {
            node.set = add_set(ByteSet().set(static_cast<unsigned char>(c)));
        } else {
            --pos_;
            fail("unexpected character");
        }
        return node;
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
        return c >= 0x20 && c < 0x7f && std::string_view("\\[]^-").find(c) == std::string_view::npos;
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
                ByteSet w = whitespace();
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
            for (int b = low; b <= high; ++b) set.set(static_cast<std::size_t>(b));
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
    std::vector<ByteSet> sets_;
};

bool can_be_empty(const Node& node) {
    if (node.min == 0) return true;
    if (!node.is_group) return false;
    return std::any_of(node.alternatives.begin(), node.alternatives.end(), [](const Sequence& seq) {
        return std::all_of(seq.begin(), seq.end(), can_be_empty);
    });
}

}  // namespace

struct PatternProgram {
    std::vector<Inst> code;
    std::vector<ByteSet> sets;
    int slot_count = 0;  // two per group (group 0 included), then one per loop over a group
    ByteSet first;       // bytes that can begin a match
    bool empty_start = false;  // the program can reach Match without consuming a byte
    std::string prefix;  // bytes that every match starts with, in order (may be none)
};

namespace {

class Compiler {
public:
    Compiler(PatternProgram& program, std::string_view text) : p_(program), text_(text) {}

    void sequence(const Sequence& seq) {
        for (const Node& node : seq) repeated(node);
    }

    int emit(Op op, int a = 0, int b = 0) {
        if (p_.code.size() >= MAX_PROGRAM) {
            fatal("bad record pattern (too large when expanded): " + printable(text_));
        }
        p_.code.push_back(Inst{op, a, b});
        return static_cast<int>(p_.code.size() - 1);
    }

private:
    int here() const { return static_cast<int>(p_.code.size()); }

    void repeated(const Node& node) {
        int mandatory = node.max == UNBOUNDED ? node.min - 1 : node.min;
        if (!node.is_group && mandatory > 0) {
            bytes(node.set, mandatory);
        } else {
            for (int i = 0; i < mandatory; ++i) once(node);
        }
        if (node.max == UNBOUNDED) {
            // An iteration of a group that can match nothing must not loop
            // forever: as in Perl and PCRE, an iteration that consumed nothing
            // ends the loop, and the pattern goes on after it.
            int start_slot = -1;
            if (can_be_empty(node)) start_slot = p_.slot_count++;
            int top = here();
            if (start_slot >= 0) emit(Op::Save, start_slot);
            once(node);
            emit(Op::Repeat, top, start_slot);
            return;
        }
        // Optional copies nest: skipping one skips all later ones, so a greedy
        // count tries n, n-1, ... repetitions in that order, a lazy one m, m+1, ...
        std::vector<int> exits;
        for (int i = node.min; i < node.max; ++i) {
            exits.push_back(emit(Op::Split));
            p_.code.back().a = here();
            once(node);
        }
        for (int split : exits) {
            Inst& inst = p_.code[static_cast<std::size_t>(split)];
            inst.b = here();
            if (node.lazy) std::swap(inst.a, inst.b);
        }
    }

    // `count` bytes of one class, in one instruction.
    void bytes(int set, int count) {
        if (p_.sets[static_cast<std::size_t>(set)].all()) {
            emit(Op::Skip, count);
        } else {
            emit(Op::Set, set, count);
        }
    }

    void once(const Node& node) {
        if (!node.is_group) {
            bytes(node.set, 1);
            return;
        }
        emit(Op::Save, 2 * node.group);
        std::vector<int> ends;
        for (std::size_t i = 0; i < node.alternatives.size(); ++i) {
            int split = -1;
            if (i + 1 < node.alternatives.size()) {
                split = emit(Op::Split);
                p_.code.back().a = here();
            }
            sequence(node.alternatives[i]);
            if (split >= 0) {
                ends.push_back(emit(Op::Jump));
                p_.code[static_cast<std::size_t>(split)].b = here();
            }
        }
        for (int jump : ends) p_.code[static_cast<std::size_t>(jump)].a = here();
        emit(Op::Save, 2 * node.group + 1);
    }

    PatternProgram& p_;
    std::string_view text_;
};

// Walks the program from its start through every instruction that consumes
// nothing, collecting the sets that can take the first byte. Attempts at
// starts whose byte is in none of them are skipped without running the VM.
void find_first_bytes(PatternProgram& p) {
    std::vector<bool> seen(p.code.size(), false);
    std::vector<int> todo{0};
    while (!todo.empty()) {
        int pc = todo.back();
        todo.pop_back();
        if (seen[static_cast<std::size_t>(pc)]) continue;
        seen[static_cast<std::size_t>(pc)] = true;
        const Inst& inst = p.code[static_cast<std::size_t>(pc)];
        switch (inst.op) {
            case Op::Set: p.first |= p.sets[static_cast<std::size_t>(inst.a)]; break;
            case Op::Skip: p.first.set(); break;
            case Op::Split: todo.push_back(inst.a); todo.push_back(inst.b); break;
            case Op::Jump: todo.push_back(inst.a); break;
            case Op::Save: todo.push_back(pc + 1); break;
            case Op::Repeat: todo.push_back(inst.a); todo.push_back(pc + 1); break;
            case Op::Match: p.empty_start = true; break;
        }
    }
}

// The bytes that the program consumes before its first choice, where each
// step admits a single byte: a match can start only where they stand.
void find_prefix(PatternProgram& p) {
    constexpr std::size_t LONGEST = 16;  // enough to make a candidate rare
    for (std::size_t pc = 0; pc < p.code.size() && p.prefix.size() < LONGEST; ++pc) {
        const Inst& inst = p.code[pc];
        if (inst.op == Op::Save) continue;
        if (inst.op != Op::Set) return;
        const ByteSet& set = p.sets[static_cast<std::size_t>(inst.a)];
        if (set.count() != 1) return;
        std::size_t byte = 0;
        while (!set[byte]) ++byte;
        p.prefix.append(std::min(static_cast<std::size_t>(inst.b), LONGEST - p.prefix.size()), static_cast<char>(byte));
    }
}

// Buffers reused by every attempt of a scan, so attempts allocate nothing.
struct Workspace {
    std::vector<std::int64_t> slots;
    std::vector<Frame> stack;
};

// One attempt at `start`. On success slots hold the group offsets (-1: unset),
// with slot 0 and 1 the match start and end.
bool attempt(const PatternProgram& p, std::span<const std::uint8_t> window, std::int64_t start,
             Workspace& ws) {
    const auto size = static_cast<std::int64_t>(window.size());
    std::fill(ws.slots.begin(), ws.slots.end(), -1);
    ws.stack.clear();
    ws.stack.push_back(Frame{0, -1, start});
    // Branches on the stack: with none, a failure ends the attempt, so a
    // save needs no undo record.
    std::size_t branches = 1;
    while (!ws.stack.empty()) {
        Frame frame = ws.stack.back();
        ws.stack.pop_back();
        if (frame.slot >= 0) {
            ws.slots[static_cast<std::size_t>(frame.slot)] = frame.value;
            continue;
        }
        --branches;
        int pc = frame.pc;
        std::int64_t pos = frame.value;
        for (bool alive = true; alive;) {
            const Inst& inst = p.code[static_cast<std::size_t>(pc)];
            switch (inst.op) {
                case Op::Set: {
                    const ByteSet& set = p.sets[static_cast<std::size_t>(inst.a)];
                    alive = size - pos >= inst.b;
                    for (int k = 0; alive && k < inst.b; ++k) alive = set[window[static_cast<std::size_t>(pos + k)]];
                    pos += inst.b;
                    ++pc;
                    break;
                }
                case Op::Skip:
                    alive = size - pos >= inst.a;
                    pos += inst.a;
                    ++pc;
                    break;
                case Op::Split:
                    ws.stack.push_back(Frame{inst.b, -1, pos});
                    ++branches;
                    pc = inst.a;
                    break;
                case Op::Jump:
                    pc = inst.a;
                    break;
                case Op::Save: {
                    std::int64_t& slot = ws.slots[static_cast<std::size_t>(inst.a)];
                    // An unchanged slot needs no undo record; this keeps long
                    // loops from piling up records that restore nothing.
                    if (slot != pos && branches > 0) ws.stack.push_back(Frame{0, inst.a, slot});
                    slot = pos;
                    ++pc;
                    break;
                }
                case Op::Repeat:
                    if (inst.b >= 0 && ws.slots[static_cast<std::size_t>(inst.b)] == pos) {
                        ++pc;
                    } else {
                        ws.stack.push_back(Frame{pc + 1, -1, pos});
                        ++branches;
                        pc = inst.a;
                    }
                    break;
                case Op::Match:
                    ws.slots[0] = start;
                    ws.slots[1] = pos;
                    return true;
            }
        }
    }
    return false;
}

// The first place at or after `from` where the pattern's fixed first bytes
// stand, or -1.
std::int64_t next_prefix(const std::string& prefix, std::span<const std::uint8_t> window, std::int64_t from) {
    const auto size = static_cast<std::int64_t>(window.size());
    const auto length = static_cast<std::int64_t>(prefix.size());
    const auto first = static_cast<unsigned char>(prefix[0]);
    for (std::int64_t s = from; s + length <= size; ++s) {
        const void* found = std::memchr(window.data() + s, first, static_cast<std::size_t>(size - length - s + 1));
        if (!found) return -1;
        s = static_cast<const std::uint8_t*>(found) - window.data();
        if (std::memcmp(window.data() + s + 1, prefix.data() + 1, static_cast<std::size_t>(length - 1)) == 0)
            return s;
    }
    return -1;
}

// Finds the first match that starts at or after `from`; its group offsets
// are then in ws.slots (-1: unset), slots 0 and 1 the match's start and end.
bool find_next(const Pattern& pattern, std::span<const std::uint8_t> window, std::int64_t from, Workspace& ws) {
    if (!pattern.program) fatal("search with a pattern that was never prepared");
    if (from < 0) fatal("search from a negative offset");
    const PatternProgram& p = *pattern.program;
    const auto size = static_cast<std::int64_t>(window.size());
    ws.slots.resize(static_cast<std::size_t>(p.slot_count));
    if (!p.prefix.empty()) {
        for (std::int64_t s = next_prefix(p.prefix, window, from); s >= 0; s = next_prefix(p.prefix, window, s + 1))
            if (attempt(p, window, s, ws)) return true;
        return false;
    }
    for (std::int64_t s = from; s <= size; ++s) {
        const bool possible = p.empty_start || (s < size && p.first[window[static_cast<std::size_t>(s)]]);
        if (possible && attempt(p, window, s, ws)) return true;
    }
    return false;
}

// The groups of the match that find_next found, from its slots.
void put_groups(const Workspace& ws, std::span<GroupSpan> groups) {
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const std::int64_t open = ws.slots[2 * k];
        const std::int64_t close = ws.slots[2 * k + 1];
        groups[k] = open >= 0 && close >= 0 ? GroupSpan{true, open, close - open} : GroupSpan{};
    }
}

}  // namespace

Pattern prepare_pattern(std::string_view text) {
    Parser parser(text);
    Sequence top = parser.parse();
    auto program = std::make_shared<PatternProgram>();
    program->sets = std::move(parser.sets());
    program->slot_count = 2 * (parser.group_count() + 1);
    Compiler compiler(*program, text);
    compiler.sequence(top);
    compiler.emit(Op::Match);
    find_first_bytes(*program);
    find_prefix(*program);
    return Pattern{std::move(program), parser.group_count()};
}

std::string_view fixed_start(const Pattern& pattern) {
    if (!pattern.program) fatal("a pattern that was never prepared");
    return pattern.program->prefix;
}

std::optional<Match> search(const Pattern& pattern, std::span<const std::uint8_t> window,
                            std::int64_t from) {
    Workspace ws;
    if (!find_next(pattern, window, from, ws)) return std::nullopt;
    Match match;
    match.groups.resize(static_cast<std::size_t>(pattern.group_count) + 1);
    put_groups(ws, match.groups);
    match.start = match.groups[0].start;
    match.end = match.groups[0].start + match.groups[0].length;
    return match;
}

void scan_into(const Pattern& pattern, std::span<const std::uint8_t> window, Matches& matches) {
    Workspace ws;
    matches.stride = static_cast<std::size_t>(pattern.group_count) + 1;
    matches.groups.clear();
    std::int64_t from = 0;
    const auto size = static_cast<std::int64_t>(window.size());
    while (from <= size && find_next(pattern, window, from, ws)) {
        matches.groups.resize(matches.groups.size() + matches.stride);
        put_groups(ws, std::span(matches.groups).last(matches.stride));
        // A record never matches nothing; stepping past an empty match keeps
        // the scan finite for a pattern that could.
        const std::int64_t start = ws.slots[0], end = ws.slots[1];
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
