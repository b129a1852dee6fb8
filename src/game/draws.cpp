/*
 * Implements the shared draws and the price arithmetic on top of draw_below and pick. Each
 * function advances the generator it is given, except the truncation, so adding, dropping or
 * reordering a draw changes everything drawn afterwards from the same seed.
 */
#include "game/draws.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "base/fatal.h"

namespace {

// A repeated range holds two of the seven slots the final pick chooses from.
constexpr Tier PRICE_TIERS[] = {{10, 1000},     {10, 1000},      {100, 10000},      {100, 10000},
                                {1000, 100000}, {10000, 1000000}, {100000, 10000000}};

}  // namespace

std::int64_t draw(Generator& generator, std::int64_t a, std::int64_t b) {
    // Both ends are included: -100 to 100 asks for one of 201 values.
    return a + draw_below(generator, b - a + 1);
}

std::int64_t draw_times(Generator& generator, std::int64_t a, std::int64_t b, std::int64_t m) {
    return draw(generator, a, b) * m;
}

std::int64_t tiered_draw(Generator& generator, std::span<const Tier> tiers,
                         std::int64_t multiplier) {
    std::array<std::int64_t, MAX_TIERS> drawn;
    if (tiers.size() > drawn.size()) fatal("a tiered draw over " + std::to_string(tiers.size()) + " tiers");
    // Every tier is drawn although one value is kept, so the number of draws does not depend on
    // the pick.
    for (std::size_t i = 0; i < tiers.size(); ++i) drawn[i] = draw(generator, tiers[i].low, tiers[i].high) * multiplier;
    return pick(generator, std::span<const std::int64_t>(drawn.data(), tiers.size()));
}

double variance_factor(Generator& generator, double s) {
    const double r = static_cast<double>(draw(generator, -100, 100));
    const double q = r / 100.0;
    const double t = q * s;
    return 1.0 + t;
}

std::int64_t truncate_toward_zero(double value) {
    // Values stay far inside 64 bits; the bounds only keep the conversion defined.
    constexpr double LIMIT = 9.2e18;
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    if (value >= LIMIT) return std::numeric_limits<std::int64_t>::max();
    if (value <= -LIMIT) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::int64_t varied_value(Generator& generator, std::int64_t v, double s,
                          std::optional<double> multiplier) {
    const double x = static_cast<double>(v);
    const double f = variance_factor(generator, s);
    // Truncation waits until the end: 50 with factor 0.875 is 43.75, and multiplier 2 makes it
    // 87.5, hence 87; truncating in between would give 86.
    double y = x * f;
    if (multiplier) y = y * *multiplier;
    return truncate_toward_zero(y);
}

std::int64_t price_shuffle(Generator& generator) {
    const std::int64_t price = tiered_draw(generator, PRICE_TIERS);
    // k runs from 0.1 to 10.0 in tenths. The result may fall below the minimum price; price_bound
    // raises it afterwards.
    const double k = static_cast<double>(draw(generator, 1, 100)) / 10.0;
    return truncate_toward_zero(static_cast<double>(price) * k);
}

std::int64_t price_bound(Generator& generator, std::int64_t price, const PriceSettings& prices) {
    const std::int64_t t = varied_value(generator, price, prices.variance, std::nullopt);
    // The varied value is the ceiling: with minimum 2, a price of 500 drops to 400 when t is 400
    // but stays 500 when t is 600. A t below the minimum gives the minimum.
    return clamp(price, prices.minimum, t);
}

std::int64_t price_rule(Generator& generator, std::int64_t price, bool shuffle,
                        const PriceSettings& prices) {
    // Returns before any draw, so disabled prices leave the generator where it was.
    if (!prices.enabled) return price;
    if (shuffle) price = price_shuffle(generator);
    return price_bound(generator, price, prices);
}
