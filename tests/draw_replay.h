// Checking the draws a randomizer makes: the ranges it must draw from, in
// order, replayed on a fresh generator, whose state must then equal the state
// the randomizer left. A run is driven in-process over an archive on disk.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "game/draws.h"
#include "game/game_image.h"
#include "game/generator.h"
#include "game/record_fields.h"
#include "run/run.h"

namespace test {

using Draws = std::vector<Tier>;

// The price tiers of the price shuffle.
inline constexpr Tier PRICE_TIERS[] = {{10, 1000},       {10, 1000},        {100, 10000},
                                       {100, 10000},     {1000, 100000},    {10000, 1000000},
                                       {100000, 10000000}};

// One tiered draw: a draw from each tier, then the pick among the drawn values.
inline void add_tiered(Draws& draws, std::span<const Tier> tiers) {
    draws.insert(draws.end(), tiers.begin(), tiers.end());
    draws.push_back({0, static_cast<std::int64_t>(tiers.size()) - 1});
}

// A generator seeded with `seed` and advanced by exactly these draws.
inline Generator replayed(const std::string& seed, const std::vector<Draws>& records) {
    Generator generator = seeded_generator(seed);
    for (const Draws& draws : records)
        for (const Tier& range : draws) draw(generator, range.low, range.high);
    return generator;
}

inline Generator replayed(const std::string& seed, const Draws& draws) {
    return replayed(seed, std::vector<Draws>{draws});
}

// A run over the archive at `archive` with a seeded generator, its progress
// lines collected in `progress` and its change log kept; the test sets the
// options it needs. An area's randomizer takes `scans` beside the run.
struct InProcessRun {
    std::string progress;
    Run run;
    TableScans scans;
    InProcessRun(const std::filesystem::path& archive, const std::string& seed)
        : run{load_game_image(archive.string()), {}, seeded_generator(seed), {},
              [this](std::string_view line) { progress.append(line).append("\n"); }, {}, {}} {
        run.options.save_log = true;
    }
};

}  // namespace test
