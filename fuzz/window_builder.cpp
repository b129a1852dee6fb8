/*
 * Turns a record pattern into a tree of nodes and walks that tree to write bytes the pattern
 * matches, mixing such records with raw and damaged ones to fill a window. Parsing happens once,
 * when a sampler is constructed, and a malformed pattern aborts there; sampling only reads the
 * tree, so one sampler serves many windows. Every choice takes the next byte of the shared input
 * stream, so adding, dropping or reordering a read changes what an existing input builds.
 */
#include "window_builder.h"

#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Node = RecordSampler::Node;
using ByteSet = std::bitset<256>;

// The game's whitespace set, what \s stands for inside a class.
ByteSet whitespace() {
    ByteSet set;
    // Must list the same bytes as the ranges to_pcre2 writes for \s, or sampled records could hold
    // bytes that PCRE2 refuses.
    for (int b : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x85, 0xA0})
        set.set(static_cast<std::size_t>(b));
    return set;
}

[[noreturn]] void bad_pattern(std::string_view text, std::size_t pos, const char* why) {
    std::fprintf(stderr, "window builder: %s at offset %zu of %.*s\n", why, pos,
                 static_cast<int>(text.size()), text.data());
    std::abort();
}

// Recursive descent over the text: a sequence reads elements, and a group element reads sequences
// again. All methods share pos_, which only moves forward.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::vector<Node> pattern() {
        std::vector<Node> nodes = sequence();
        // A sequence also stops at '|' or ')', so alternatives outside a group end up here as
        // leftover text and are refused.
        if (pos_ != text_.size()) bad_pattern(text_, pos_, "unexpected character");
        return nodes;
    }

private:
    bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    char take() {
        if (pos_ >= text_.size()) bad_pattern(text_, pos_, "unexpected end");
        return text_[pos_++];
    }

    std::vector<Node> sequence() {
        // May stay empty: (a|) gives two alternatives, the second of which emits nothing.
        std::vector<Node> nodes;
        while (pos_ < text_.size() && !at('|') && !at(')')) nodes.push_back(element());
        return nodes;
    }

    Node element() {
        Node node;
        const char c = take();
        if (c == '(') {
            // A group always gets at least one alternative, even an empty one; emit tells groups
            // from one-byte elements by that.
            node.alternatives.push_back(sequence());
            while (at('|')) {
                ++pos_;
                node.alternatives.push_back(sequence());
            }
            if (take() != ')') bad_pattern(text_, pos_, "unclosed group");
        } else if (c == '[') {
            node.bytes = members(byte_class());
        } else if (c == '.') {
            node.bytes = members(ByteSet().set());
        } else if (c == '\\') {
            node.bytes = members(escape());
        } else if (c == ')' || c == ']' || c == '{' || c == '}' || c == '?' || c == '+' ||
                   c == '^') {
            // take() has already moved past the character, hence the step back. A second
            // quantifier, as in a++, also lands here.
            bad_pattern(text_, pos_ - 1, "special character out of place");
        } else {
            node.bytes = {static_cast<std::uint8_t>(c)};
        }
        repetition(node);
        return node;
    }

    // After a backslash: \xNN, \s, \S, or the next character itself.
    ByteSet escape() {
        const char c = take();
        ByteSet set;
        if (c == 'x') {
            // Braces make the two calls run left to right; as ordinary function arguments their
            // order would be unspecified.
            const std::string digits{take(), take()};
            char* end = nullptr;
            const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
            // strtoul stops at the first character that is no hex digit, so the end pointer shows
            // whether both were used.
            if (end != digits.c_str() + 2) bad_pattern(text_, pos_, "bad \\x escape");
            set.set(value);
        } else if (c == 's') {
            set = whitespace();
        } else if (c == 'S') {
            set = ~whitespace();
        } else {
            set.set(static_cast<unsigned char>(c));
        }
        return set;
    }

    ByteSet byte_class() {
        ByteSet set;
        while (!at(']')) {
            const std::size_t item_at = pos_;
            const ByteSet low = class_item();
            // A '-' just before the closing bracket is a literal: [a-] admits 'a' and '-'.
            if (at('-') && pos_ + 1 < text_.size() && text_[pos_ + 1] != ']') {
                ++pos_;
                const ByteSet high = class_item();
                // A bound such as \s stands for several bytes and cannot limit a range.
                if (low.count() != 1 || high.count() != 1) bad_pattern(text_, item_at, "bad range");
                const std::size_t first = lowest(low);
                const std::size_t last = lowest(high);
                for (std::size_t b = first; b <= last; ++b) set.set(b);
            } else {
                set |= low;
            }
        }
        ++pos_;
        return set;
    }

    ByteSet class_item() {
        const char c = take();
        if (c == '\\') return escape();
        ByteSet set;
        set.set(static_cast<unsigned char>(c));
        return set;
    }

    static std::size_t lowest(const ByteSet& set) {
        for (std::size_t b = 0; b < 256; ++b)
            if (set.test(b)) return b;
        return 256;
    }

    static std::vector<std::uint8_t> members(const ByteSet& set) {
        std::vector<std::uint8_t> bytes;
        // Ascending order means that choice 0 picks the lowest byte admitted.
        for (std::size_t b = 0; b < 256; ++b)
            if (set.test(b)) bytes.push_back(static_cast<std::uint8_t>(b));
        return bytes;
    }

    int number() {
        std::size_t begin = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
        if (begin == pos_) bad_pattern(text_, pos_, "count without digits");
        return std::stoi(std::string(text_.substr(begin, pos_ - begin)));
    }

    // A lazy count admits the same strings as a greedy one, so its '?' only
    // needs skipping here.
    void repetition(Node& node) {
        if (at('?')) {
            ++pos_;
            node.min = 0;
        } else if (at('+')) {
            ++pos_;
            node.max = -1;
        } else if (at('{')) {
            ++pos_;
            // Sets both bounds for {n}; a comma then replaces only the upper one, so {3,5} goes
            // from 3..3 to 3..5. Digits are required after the comma.
            node.min = node.max = number();
            if (at(',')) {
                ++pos_;
                node.max = number();
            }
            if (take() != '}' || node.max < node.min) bad_pattern(text_, pos_, "bad count");
            if (at('?')) ++pos_;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Repeat counts: usually a few; now and then, for an unbounded repetition, a
// long run (the loot lists can fill most of their window).
int repeat_count(const Node& node, ChoiceStream& in) {
    // Read even when the count is fixed, so each visit to a node costs one byte. For {2,5}, choice
    // 7 gives 2 + 7 % 4 = 5; for +, choice 0xFC gives 1 + 600 = 601.
    const int choice = in.next();
    if (node.max >= 0) return node.min + choice % (node.max - node.min + 1);
    if (choice >= 0xFC) return node.min + (choice - 0xFB) * 600;
    return node.min + choice % 8;
}

void emit(const std::vector<Node>& nodes, ChoiceStream& in, WindowBytes& out) {
    for (const Node& node : nodes) {
        const int count = repeat_count(node, in);
        for (int i = 0; i < count; ++i) {
            if (node.alternatives.empty()) {
                out.push_back(node.bytes[in.next() % node.bytes.size()]);
            } else {
                // The alternative is chosen afresh on each repetition, so one repeated group can
                // mix its alternatives.
                emit(node.alternatives[in.next() % node.alternatives.size()], in, out);
            }
        }
    }
}

}  // namespace

RecordSampler::RecordSampler(std::string_view pattern_text) : sequence_(Parser(pattern_text).pattern()) {}

void RecordSampler::sample(ChoiceStream& in, WindowBytes& out) const { emit(sequence_, in, out); }

void append_pieces(const RecordSampler& sampler, ChoiceStream& in, WindowBytes& window,
                   std::size_t max_length, std::size_t max_pieces) {
    // Limits are checked only between pieces: a record under way may run past the input, reading
    // zeros, or past max_length.
    for (std::size_t piece = 0; piece < max_pieces && !in.exhausted() && window.size() < max_length;
         ++piece) {
        // Mostly whole records; one piece in eight each is raw bytes, a record
        // with one byte changed, or a record cut short.
        const std::uint8_t kind = in.next();
        const std::size_t start = window.size();
        if (kind % 8 == 0) {
            // Gives 1 to 32 raw bytes; kind 16, for example, gives 3.
            const int count = kind / 8 + 1;
            for (int i = 0; i < count; ++i) window.push_back(in.next());
            continue;
        }
        sampler.sample(in, window);
        const std::size_t length = window.size() - start;
        // Kinds 3 to 7 keep the record whole. An empty record has no byte to change or cut, and
        // its length would make the modulo below divide by zero.
        if (length == 0 || kind % 8 > 2) continue;
        // Two bytes of choice let the position reach beyond the first 256 bytes of a long record.
        const std::size_t at = start + ((std::size_t{in.next()} << 8) | in.next()) % length;
        if (kind % 8 == 1) {
            window[at] = in.next();
        } else {
            // Since at lies inside the record, at least its last byte goes, and possibly all of
            // it; earlier pieces stay untouched.
            window.resize(at);
        }
    }
    // Trims what the last piece added beyond the limit, which can leave a partial record at the
    // end.
    if (window.size() > max_length) window.resize(max_length);
}
