// The arithmetic every randomizer shares: bounds, draws from the run's
// generator, the variance factor, the varied value and the price rule.
// Whole numbers are 64-bit, decimals double; a decimal becomes a whole number
// by truncation toward zero. The order of draws is part of the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "game/generator.h"

// var bounded to min..max; a max below min counts as min. NaN gives min.
template <typename T>
T clamp(T var, T min, T max) {
    if (max < min) max = min;
    if (var >= min && var <= max) return var;
    if (var >= min && var > max) return max;
    return min;
}

struct Tier {
    std::int64_t low;
    std::int64_t high;
};

std::int64_t draw(Generator& generator, std::int64_t a, std::int64_t b);
std::int64_t draw_times(Generator& generator, std::int64_t a, std::int64_t b, std::int64_t m);

template <typename T>
T pick(Generator& generator, std::span<const T> list) {
    return list[static_cast<std::size_t>(draw_below(generator, static_cast<std::int64_t>(list.size())))];
}

// The most tiers a tiered draw takes; the game's lists have six or seven.
inline constexpr std::size_t MAX_TIERS = 8;

// One draw from every tier in order (each times `multiplier`), then a pick
// among the drawn values: tiers.size() + 1 draws. More than MAX_TIERS tiers
// is a programming error.
std::int64_t tiered_draw(Generator& generator, std::span<const Tier> tiers,
                         std::int64_t multiplier = 1);

// 1 + (r / 100) * s for r drawn from -100..100, in exactly that order.
double variance_factor(Generator& generator, double s);

// v times the variance factor, then times the multiplier if there is one,
// truncated toward zero.
std::int64_t varied_value(Generator& generator, std::int64_t v, double s,
                          std::optional<double> multiplier);

std::int64_t truncate_toward_zero(double value);

// The price settings of a run; the price rule reads nothing else.
struct PriceSettings {
    bool enabled = false;        // prices randomized at all
    std::int64_t minimum = 0;    // lowest price
    double variance = 0.0;
};

// A price drawn afresh: a tiered draw over the price tiers times k / 10.
std::int64_t price_shuffle(Generator& generator);

// The price bounded by its varied value and the minimum (one draw).
std::int64_t price_bound(Generator& generator, std::int64_t price, const PriceSettings& prices);

// Nothing when prices are off; else the shuffle (when `shuffle`) and the bound.
std::int64_t price_rule(Generator& generator, std::int64_t price, bool shuffle,
                        const PriceSettings& prices);
