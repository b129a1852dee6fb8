// PCRE2 as a second, independent engine for the record patterns, used by the
// matcher's fuzzer and its differential test: the same scan as the matcher's
// (from 0, then from each match end) over the same bytes, giving Match values
// that compare directly with the matcher's.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/pattern.h"

// PCRE2's \s is smaller than the game's whitespace set, so \s and \S (which
// occur only inside classes) become the explicit byte ranges.
inline std::string to_pcre2(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            if (next == 's') {
                out += R"(\x{09}-\x{0d}\x{1c}-\x{20}\x{85}\x{a0})";
            } else if (next == 'S') {
                out += R"(\x{00}-\x{08}\x{0e}-\x{1b}\x{21}-\x{84}\x{86}-\x{9f}\x{a1}-\x{ff})";
            } else {
                out += '\\';
                out += next;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

class Pcre2Scanner {
public:
    explicit Pcre2Scanner(std::string_view text) {
        const std::string converted = to_pcre2(text);
        int error = 0;
        PCRE2_SIZE offset = 0;
        // Byte-exact: no UTF or Unicode properties, `.` matches every byte, and
        // no auto-possessification that could skip backtracking paths.
        code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(converted.data()), converted.size(),
                                  PCRE2_DOTALL | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP |
                                      PCRE2_NO_AUTO_POSSESS,
                                  &error, &offset, nullptr));
        if (!code_) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error, message, sizeof message);
            std::fprintf(stderr, "PCRE2 rejects %s: %s\n", converted.c_str(),
                         reinterpret_cast<const char*>(message));
            std::abort();
        }
        data_.reset(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
        pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &capture_count_);
    }

    std::uint32_t capture_count() const { return capture_count_; }

    std::vector<Match> scan(std::span<const std::uint8_t> window) const {
        std::vector<Match> matches;
        PCRE2_SIZE from = 0;
        while (from <= window.size()) {
            const int rc = pcre2_match(code_.get(), window.data(), window.size(), from, 0,
                                       data_.get(), nullptr);
            if (rc == PCRE2_ERROR_NOMATCH) break;
            if (rc <= 0) {
                // A match or depth limit: PCRE2 cannot judge this window.
                std::fprintf(stderr, "pcre2_match failed with %d\n", rc);
                std::abort();
            }
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
            Match m;
            m.start = static_cast<std::int64_t>(ovector[0]);
            m.end = static_cast<std::int64_t>(ovector[1]);
            m.groups.resize(capture_count_ + 1);
            for (std::size_t k = 0; k < m.groups.size() && k < static_cast<std::size_t>(rc); ++k) {
                if (ovector[2 * k] == PCRE2_UNSET) continue;
                m.groups[k] = GroupSpan{true, static_cast<std::int32_t>(ovector[2 * k]),
                                        static_cast<std::int32_t>(ovector[2 * k + 1] - ovector[2 * k])};
            }
            from = m.end > m.start ? ovector[1] : ovector[1] + 1;
            matches.push_back(std::move(m));
        }
        return matches;
    }

private:
    struct CodeFree {
        void operator()(pcre2_code* c) const { pcre2_code_free(c); }
    };
    struct DataFree {
        void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
    };
    std::unique_ptr<pcre2_code, CodeFree> code_;
    std::unique_ptr<pcre2_match_data, DataFree> data_;
    std::uint32_t capture_count_ = 0;
};
