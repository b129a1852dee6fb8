// Table windows built from fuzzer bytes: stretches of raw bytes mixed with
// records sampled from a record pattern, whole, with one byte changed, or cut
// short. Sampling from the pattern itself means most inputs hold records that
// the pattern finds, and a mutation of the input changes a record instead of
// wiping out every match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

using WindowBytes = std::vector<std::uint8_t>;

// The fuzzer's input read front to back, one choice per byte; once it runs
// out every choice is 0, which always picks the shortest option.
class ChoiceStream {
public:
    ChoiceStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool exhausted() const { return pos_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Emits byte strings that a record pattern matches. It parses the same small
// notation as the matcher (literals, \xNN, escapes, '.', classes with ranges,
// \s and \S, groups with alternatives, ?, +, {n}, {m,n}, {m,n}?), on its own,
// so a slip in the matcher's parser cannot hide here.
class RecordSampler {
public:
    explicit RecordSampler(std::string_view pattern_text);

    // Appends one string of the pattern's language to `out`, with every
    // choice (repeat count, alternative, byte of a class) taken from `in`.
    void sample(ChoiceStream& in, WindowBytes& out) const;

    struct Node {
        std::vector<std::uint8_t> bytes;            // a one-byte element: the bytes it admits
        std::vector<std::vector<Node>> alternatives;  // a group: its alternatives
        int min = 1;
        int max = 1;  // below 0: no upper bound
    };

private:
    std::vector<Node> sequence_;
};

// Appends up to `max_pieces` pieces (raw bytes, a record, a record with one
// byte changed, a record cut short) while `in` lasts, then cuts `window` to
// `max_length`.
void append_pieces(const RecordSampler& sampler, ChoiceStream& in, WindowBytes& window,
                   std::size_t max_length, std::size_t max_pieces);
