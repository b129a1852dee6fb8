// The record matcher against PCRE2. The first input byte picks one of the 18
// table patterns; the rest builds a window of that table's length out of raw
// bytes and records sampled from the pattern. Both engines scan the window and
// must deliver the same matches with the same groups.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "game/pattern.h"
#include "pcre2_scan.h"
#include "record_tables.h"
#include "window_builder.h"

namespace {

// One table pattern in three forms built from the same text: prepared for the matcher, compiled
// for PCRE2, and parsed for sampling.
struct Engines {
    explicit Engines(std::string_view text) : ours(prepare_pattern(text)), theirs(text), sampler(text) {}
    Pattern ours;
    Pcre2Scanner theirs;
    RecordSampler sampler;
};

std::vector<Engines>& engines() {
    // Built on the first call and kept for the life of the process, so later inputs do not pay for
    // compiling the patterns again.
    static std::vector<Engines> all = [] {
        std::vector<Engines> list;
        for (std::string_view text : TABLE_PATTERNS) {
            // This reference holds only until the next emplace_back, which may move the elements.
            const Engines& added = list.emplace_back(text);
            // PCRE2's count leaves out group 0, the whole match, so the matcher's count has to
            // leave it out too.
            if (static_cast<std::uint32_t>(added.ours.group_count) != added.theirs.capture_count()) {
                std::fprintf(stderr, "group counts differ for %.*s\n", static_cast<int>(text.size()),
                             text.data());
                std::abort();
            }
        }
        return list;
    }();
    return all;
}

void print_match(const char* who, const Match& m) {
    std::fprintf(stderr, "  %s: [%lld, %lld)", who, static_cast<long long>(m.start),
                 static_cast<long long>(m.end));
    // Groups print as number=start+length, so 2=14+3 is group 2 covering bytes 14 to 16; a dash
    // marks a group that took no part.
    for (std::size_t k = 1; k < m.groups.size(); ++k) {
        if (m.groups[k].matched) {
            std::fprintf(stderr, " %zu=%lld+%lld", k, static_cast<long long>(m.groups[k].start),
                         static_cast<long long>(m.groups[k].length));
        } else {
            std::fprintf(stderr, " %zu=-", k);
        }
    }
    std::fprintf(stderr, "\n");
}

bool same(const Match& a, const Match& b) {
    if (a.start != b.start || a.end != b.end || a.groups.size() != b.groups.size()) return false;
    // Group 0 is skipped because start and end already cover it. For a group unmatched on both
    // sides, the leftover start and length are ignored.
    for (std::size_t k = 1; k < a.groups.size(); ++k) {
        const GroupSpan& x = a.groups[k];
        const GroupSpan& y = b.groups[k];
        if (x.matched != y.matched || (x.matched && (x.start != y.start || x.length != y.length)))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t table = data[0] % TABLE_DIRECTORY.size();
    const Engines& engine = engines()[table];

    ChoiceStream in(data + 1, size - 1);
    WindowBytes window;
    const auto length = static_cast<std::size_t>(TABLE_DIRECTORY[table].length);
    // The window is not padded: when the input runs out early it stays shorter than the table, or
    // even empty. Both engines then scan just the bytes that were built.
    append_pieces(engine.sampler, in, window, length, length);

    const std::vector<Match> ours = scan(engine.ours, window);
    const std::vector<Match> theirs = engine.theirs.scan(window);
    // Runs to the longer list, so an extra match on either side counts as a difference. Only the
    // first one is printed, since a scan resumes from each match end and later matches may differ
    // merely as a consequence.
    for (std::size_t i = 0; i < ours.size() || i < theirs.size(); ++i) {
        if (i < ours.size() && i < theirs.size() && same(ours[i], theirs[i])) continue;
        std::fprintf(stderr, "%.*s: match #%zu differs in a window of %zu bytes\n",
                     static_cast<int>(TABLE_DIRECTORY[table].name.size()),
                     TABLE_DIRECTORY[table].name.data(), i, window.size());
        if (i < ours.size()) print_match("matcher", ours[i]);
        if (i < theirs.size()) print_match("PCRE2  ", theirs[i]);
        std::abort();
    }
    return 0;
}
