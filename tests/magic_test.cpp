// The magic randomizer: end-to-end runs of the real binary on hand-placed
// offense, defense and field spells (exact log entries, exact archive bytes),
// and the draws per record checked in-process through the generator's state.
//
// Expected values were worked out by hand from the generator: python3's
// random.Random(seed.encode()) draws what our generator draws (randint(a, b) is
// draw a..b, choice(list) is a pick), so a variance draw r gives the factor
// 1 + (r / 100) * s, and a potency becomes trunc(potency * factor * multiplier).
#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>
#include <utility>
#include <vector>

#include "archive_maker.h"
#include "game/draws.h"
#include "game/table_directory.h"
#include "randomizers/magic.h"
#include "run/run.h"
#include "draw_replay.h"
#include "test_support.h"

namespace {

void put(Bytes& bytes, std::int64_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<std::uint8_t>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
}

struct Spell {
    std::int64_t id;
    std::string name;
    std::int64_t price;
    std::int64_t potency;  // in hundredths
};

// `fill` 0x00 bytes follow the name's terminator; every stored price has a
// non-zero lowest byte, so the fill group takes exactly them.
Bytes spell_record(char tag, const Spell& s, int fill) {
    Bytes record{static_cast<std::uint8_t>(tag), 0, 0, 0};
    put(record, s.id, 1);
    put(record, 0x123400, 3);
    record.insert(record.end(), s.name.begin(), s.name.end());
    put(record, 0, 1 + fill);
    put(record, s.price, 4);
    put(record, s.potency, 2);
    put(record, 0x55667788, 4);
    put(record, 0x99AA, 2);
    return record;
}

struct Spells {
    Spell fire, blaze, shield_up, ret, light_step;
};

void write_archive(const std::filesystem::path& path, const Spells& s) {
    archive_maker::write_sparse_archive(path.string(), ARCHIVE_END_OF_TABLES,
                                        {{OFFENSE_MAGIC_TABLE + 12, spell_record('p', s.fire, 0)},
                                         {OFFENSE_MAGIC_TABLE + 60, spell_record('p', s.blaze, 2)},
                                         {DEFENSE_MAGIC_TABLE + 30, spell_record('r', s.shield_up, 1)},
                                         {FIELD_MAGIC_TABLE + 8, spell_record('t', s.ret, 3)},
                                         {FIELD_MAGIC_TABLE + 80, spell_record('t', s.light_step, 0)}});
}

// Potencies 150, 100, 7 and 0 are the game's 1.5, 1.0, 0.07 and 0.0; field
// spell 38 is the last id its table admits.
const Spells STORED = {
    {1, "Fire", 200, 150},
    {2, "Blaze", 480, 100},
    {3, "Shield Up", 300, 45},
    {5, "Return", 90, 7},
    {38, "Light Step", 1000, 0},
};

const std::string OFFENSE_BANNER = "     =========\nOFFENSE MAGIC TABLE\n     =========\n\n";

// Magic is the only area on in these runs, so its entries end the log.
std::string magic_entries(const test::TempDir& dir, const std::string& seed) {
    const std::string log = test::read_log(dir / ("VelmoraWii_" + seed + ".txt"));
    const auto at = log.find(OFFENSE_BANNER);
    return at == std::string::npos ? "(no offense magic banner in the log)\n" + log : log.substr(at);
}

struct RunCase {
    std::string shuffle, multiplier, offense, defense, field;  // magic answers
    std::string prices, minimum, price_variance;              // price answers
    std::string seed;
    Spells written;
    std::string log;
};

const RunCase RUNS[] = {
    // Shuffle and prices off, multiplier 1. Seed "abc" draws r = 97, 42, 17, 81, -10.
    // Offense (s = 0) keeps 150 and 100. Shield Up (s = 0.5): 45 * 1.085 = 48.825 -> 48.
    // Return (s = 1): 7 * 1.81 = 12.67 -> 12. Light Step: 0 stays 0.
    {"0", "1", "0", "0.5", "1", "0", "", "", "abc",
     {{1, "Fire", 200, 150}, {2, "Blaze", 480, 100}, {3, "Shield Up", 300, 48}, {5, "Return", 90, 12},
      {38, "Light Step", 1000, 0}},
     "     =========\nOFFENSE MAGIC TABLE\n     =========\n\n"
     "Offensive Magic ID #1\nName: Fire\nPrice: [200, 200] G\nPotency: [1.5, 1.5]\n\n"
     "Offensive Magic ID #2\nName: Blaze\nPrice: [480, 480] G\nPotency: [1.0, 1.0]\n\n"
     "     =========\nDEFENSE MAGIC TABLE\n     =========\n\n"
     "Defensive Magic ID #3\nName: Shield Up\nPrice: [300, 300] G\nPotency: [0.45, 0.48]\n\n"
     "    =========\nFIELD MAGIC TABLE\n    =========\n\n"
     "Field Magic ID #5\nName: Return\nPrice: [90, 90] G\nPotency: [0.07, 0.12]\n\n"
     "Field Magic ID #38\nName: Light Step\nPrice: [1000, 1000] G\nPotency: [0.0, 0.0]\n\n"},

    // Prices on (minimum 250, variance 0.5), shuffle off, multiplier 0.05. Seed
    // "prices" draws r = -87, 12 | 100, 53 | 29, -75 | 22, 62 | 11, -86 (price, potency).
    // Fire: 200 is below the minimum -> 250; 150 * 1.12 * 0.05 = 8.4 -> 8.
    // Blaze: r = 100 bounds 480 by 720, so it stays; 100 * 1.53 * 0.05 = 7.65 -> 7.
    // Shield Up: 45 * 0.25 * 0.05 = 0.5625 -> 0, logged 0.0.
    {"0", "0.05", "1", "1", "0.5", "1", "250", "0.5", "prices",
     {{1, "Fire", 250, 8}, {2, "Blaze", 480, 7}, {3, "Shield Up", 300, 0}, {5, "Return", 250, 0},
      {38, "Light Step", 1000, 0}},
     "     =========\nOFFENSE MAGIC TABLE\n     =========\n\n"
     "Offensive Magic ID #1\nName: Fire\nPrice: [200, 250] G\nPotency: [1.5, 0.08]\n\n"
     "Offensive Magic ID #2\nName: Blaze\nPrice: [480, 480] G\nPotency: [1.0, 0.07]\n\n"
     "     =========\nDEFENSE MAGIC TABLE\n     =========\n\n"
     "Defensive Magic ID #3\nName: Shield Up\nPrice: [300, 300] G\nPotency: [0.45, 0.0]\n\n"
     "    =========\nFIELD MAGIC TABLE\n    =========\n\n"
     "Field Magic ID #5\nName: Return\nPrice: [90, 250] G\nPotency: [0.07, 0.0]\n\n"
     "Field Magic ID #38\nName: Light Step\nPrice: [1000, 1000] G\nPotency: [0.0, 0.0]\n\n"},

    // Shuffle and prices on (minimum 100, variance 0.3), multiplier 2. Seed
    // "shuffle", Fire: price tiers draw 899, 995, 3061, 9158, 54790, 159037,
    // 5110367 and pick 899; k = 88: 899 * 8.8 -> 7911, kept by r = 54. Potency
    // tiers draw 121, 54, 246, 221, 301, 462 and pick 462; r = -80 with s = 0.3:
    // 462 * 0.76 * 2 = 702.24 -> 702, logged 7.02.
    // Shield Up: the price tiers pick 2697441, k = 15 gives 4046161; r = -40
    // bounds it by 4046161 * 0.88 -> 3560621. Potency tiers draw 2, 5, 6, 23,
    // 43, 2 and pick 5; r = -47 with s = 0.6: 5 * 0.718 * 2 = 7.18 -> 7.
    {"1", "2", "0.3", "0.6", "0.9", "1", "100", "0.3", "shuffle",
     {{1, "Fire", 7911, 702}, {2, "Blaze", 950, 145}, {3, "Shield Up", 3560621, 7},
      {5, "Return", 6788062, 36}, {38, "Light Step", 11658, 98}},
     "     =========\nOFFENSE MAGIC TABLE\n     =========\n\n"
     "Offensive Magic ID #1\nName: Fire\nPrice: [200, 7911] G\nPotency: [1.5, 7.02]\n\n"
     "Offensive Magic ID #2\nName: Blaze\nPrice: [480, 950] G\nPotency: [1.0, 1.45]\n\n"
     "     =========\nDEFENSE MAGIC TABLE\n     =========\n\n"
     "Defensive Magic ID #3\nName: Shield Up\nPrice: [300, 3560621] G\nPotency: [0.45, 0.07]\n\n"
     "    =========\nFIELD MAGIC TABLE\n    =========\n\n"
     "Field Magic ID #5\nName: Return\nPrice: [90, 6788062] G\nPotency: [0.07, 0.36]\n\n"
     "Field Magic ID #38\nName: Light Step\nPrice: [1000, 11658] G\nPotency: [0.0, 0.98]\n\n"},
};

TEST(MagicTest, RunsWriteEveryPriceAndPotencyAndLogEverySpell) {
    for (const RunCase& c : RUNS) {
        test::TempDir dir, expected;
        write_archive(dir / "GAME.PAC", STORED);
        write_archive(expected / "GAME.PAC", c.written);

        test::Answers a;
        a.magic = "1";
        a.magic_shuffle = c.shuffle;
        a.magic_multiplier = c.multiplier;
        a.offense_variance = c.offense;
        a.defense_variance = c.defense;
        a.field_variance = c.field;
        a.prices = c.prices;
        a.price_minimum = c.minimum;
        a.price_variance = c.price_variance;
        a.seed = c.seed;
        const auto result = test::run_tool(dir.path, test::answer_script(a));
        ASSERT_EQ(result.err, "error: end of input\n") << c.seed;  // input ends at the next pass
        EXPECT_NE(result.out.find("> Randomizing Magic...\nDone.\nWriting to GAME.PAC...\n"),
                  std::string::npos)
            << c.seed;
        EXPECT_EQ(magic_entries(dir, c.seed), c.log) << c.seed;
        EXPECT_EQ(test::file_difference(dir / "GAME.PAC", expected / "GAME.PAC"), "") << c.seed;
    }
}

constexpr Tier OFFENSE[] = {{50, 125}, {50, 125}, {100, 250}, {100, 250}, {200, 500}, {200, 500}};
constexpr Tier DEFENSE[] = {{1, 10}, {1, 10}, {3, 30}, {3, 30}, {5, 50}, {1, 90}};
constexpr Tier FIELD[] = {{10, 50}, {10, 50}, {25, 100}, {25, 100}, {50, 200}, {50, 200}};

using test::add_tiered;
using test::Draws;

// The ranges one spell draws from, in order: price shuffle, price bound,
// potency shuffle, potency variance.
Draws record_draws(bool shuffle, bool prices, std::span<const Tier> potency) {
    Draws draws;
    if (prices && shuffle) {
        add_tiered(draws, test::PRICE_TIERS);
        draws.push_back({1, 100});
    }
    if (prices) draws.push_back({-100, 100});
    if (shuffle) add_tiered(draws, potency);
    draws.push_back({-100, 100});
    return draws;
}

// The magic options of the in-process runs.
void set_options(RunOptions& o, bool shuffle, bool prices) {
    o.magic.enabled = true;
    o.magic.shuffle = shuffle;
    o.magic.multiplier = 1.0;
    o.magic.offense_variance = o.magic.defense_variance = o.magic.field_variance = 0.5;
    o.prices.enabled = prices;
    o.prices.minimum = 2;
    o.prices.variance = 0.5;
}

TEST(MagicTest, EachSpellMakesExactlyItsListedDraws) {
    test::TempDir dir;
    write_archive(dir / "GAME.PAC", STORED);
    struct Case {
        bool shuffle, prices;
        std::size_t per_record;
    };
    for (const Case& c : {Case{true, true, 18}, Case{true, false, 8}, Case{false, true, 2},
                          Case{false, false, 1}}) {
        const Draws offense = record_draws(c.shuffle, c.prices, OFFENSE);
        const Draws defense = record_draws(c.shuffle, c.prices, DEFENSE);
        const Draws field = record_draws(c.shuffle, c.prices, FIELD);
        ASSERT_EQ(offense.size(), c.per_record);

        test::InProcessRun p(dir / "GAME.PAC", "count");
        set_options(p.run.options, c.shuffle, c.prices);
        randomize_magic(p.run, p.scans);
        EXPECT_EQ(p.run.generator.engine, test::replayed("count", {offense, offense, defense, field, field}).engine)
            << c.shuffle << c.prices;
        EXPECT_EQ(p.progress, "Randomizing Magic...\nDone.\n");
    }
}

TEST(MagicTest, AWindowWithoutRecordsLeavesOnlyItsBanner) {
    test::TempDir dir;
    archive_maker::write_sparse_archive((dir / "GAME.PAC").string(), ARCHIVE_END_OF_TABLES,
                                        {{OFFENSE_MAGIC_TABLE + 12, spell_record('p', STORED.fire, 0)}});
    test::InProcessRun p(dir / "GAME.PAC", "empty");
    set_options(p.run.options, true, true);
    randomize_magic(p.run, p.scans);
    EXPECT_EQ(p.run.generator.engine, test::replayed("empty", {record_draws(true, true, OFFENSE)}).engine);
    const std::string& log = p.run.log;
    EXPECT_TRUE(log.starts_with(OFFENSE_BANNER + "Offensive Magic ID #1\nName: Fire\n")) << log;
    EXPECT_TRUE(log.ends_with("]\n\n     =========\nDEFENSE MAGIC TABLE\n     =========\n\n"
                              "    =========\nFIELD MAGIC TABLE\n    =========\n\n"))
        << log;
}

}  // namespace
