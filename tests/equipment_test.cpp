// The equipment randomizer: end-to-end runs of the real binary on hand-placed
// weapon, shield and accessory records (exact log entries, exact archive
// bytes), a stat that does not fit its field, and the draws per record checked
// in-process through the generator's state.
//
// Expected values were worked out by hand from the generator: python3's
// random.Random(seed.encode()) draws what our generator draws (randint(a, b) is
// draw a..b, choice(list) is a pick), so a variance draw r gives the factor
// 1 + (r / 100) * s, and a stat becomes trunc(stat * factor * multiplier).
#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>
#include <utility>
#include <vector>

#include "archive_maker.h"
#include "game/draws.h"
#include "game/table_directory.h"
#include "randomizers/equipment.h"
#include "run/run.h"
#include "draw_replay.h"
#include "test_support.h"

namespace {

void put(Bytes& bytes, std::int64_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<std::uint8_t>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
}

void put(Bytes& bytes, std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

struct Item {
    std::int64_t id;
    std::string name;
    std::int64_t price;
    std::int64_t atk, def, mag, spd, hp;
};

// The name is followed by six 0x00 bytes: four are the name's terminator, the
// other two begin the four bytes the tool does not interpret.
Bytes weapon_record(const Item& w) {
    Bytes record{'X', 0, 0, 0};
    put(record, w.id, 1);
    put(record, 0x0700, 3);
    put(record, w.name);
    put(record, 0, 4);
    put(record, 0x22110000, 4);
    put(record, w.price, 4);
    for (std::int64_t stat : {w.atk, w.def, w.mag, w.spd, w.hp}) put(record, stat, 2);
    put(record, 0x4433, 2);
    return record;
}

// Shields store DEF before ATK. Eight fill bytes stand behind the name.
Bytes shield_record(const Item& s, std::int64_t tail) {
    Bytes record{'^', 0, 0, 0};
    put(record, s.id, 1);
    put(record, 0, 3);
    put(record, s.name);
    put(record, 0, 8);
    put(record, s.price, 4);
    for (std::int64_t stat : {s.def, s.atk, s.mag, s.spd, s.hp}) put(record, stat, 2);
    put(record, tail, 2);
    return record;
}

// Four 0x00 bytes, "d\0" and two more bytes fill the space behind the name.
Bytes accessory_record(const Item& a) {
    Bytes record{'d', 0, 0, 0};
    put(record, a.id, 1);
    put(record, 0, 3);
    put(record, a.name);
    put(record, 0, 4);
    put(record, "d");
    put(record, 0, 3);
    put(record, a.price, 4);
    for (std::int64_t stat : {a.atk, a.def, a.mag, a.spd, a.hp}) put(record, stat, 2);
    put(record, 0, 4);
    return record;
}

struct Equipment {
    Item weapon, demon, kite, ring;
};

// "Demon Shield" with eight fill bytes: its last two bytes 00 80 rule out a
// fill of ten (its HP would end in 0x80) and its DEF of 33 a fill of nine (the
// price would end in 0x21), so the fill of eight is the one that fits.
void write_archive(const std::filesystem::path& path, const Equipment& e) {
    archive_maker::write_sparse_archive(path.string(), ARCHIVE_END_OF_TABLES,
                                        {{WEAPON_TABLE + 40, weapon_record(e.weapon)},
                                         {SHIELD_TABLE + 24, shield_record(e.demon, 0x8000)},
                                         {SHIELD_TABLE + 100, shield_record(e.kite, 0)},
                                         {ACCESSORY_TABLE + 60, accessory_record(e.ring)}});
}

const Equipment STORED = {
    {3, "Iron Sword", 500, 25, -7, 0, 4, 25},
    {5, "Demon Shield", 1200, 2, 33, 5, -3, 12},
    {6, "Kite Guard", 700, -1, 14, 0, 2, 0},
    {9, "Moon Ring", 350, 0, 3, 10, -2, 5},
};

const std::string WEAPON_BANNER = "  ========\nWEAPON TABLE\n  ========\n\n";

// Equipment is the only area on in these runs, so its entries end the log.
std::string equipment_entries(const test::TempDir& dir, const std::string& seed) {
    const std::string log = test::read_log(dir / ("VelmoraWii_" + seed + ".txt"));
    const auto at = log.find(WEAPON_BANNER);
    return at == std::string::npos ? "(no weapon banner in the log)\n" + log : log.substr(at);
}

struct RunCase {
    std::string shuffle, multiplier, weapon, shield, accessory;  // equipment answers
    std::string prices, minimum, price_variance;                 // price answers
    std::string seed;
    Equipment written;
    std::string log;
};

const RunCase RUNS[] = {
    // Shuffle and prices off, multiplier 1. Seed "abc" draws r =
    // 97, 42, 17, 81, -10 | 98, -10, -59, -32, -86 | -45, -81, 70, 67, -97 | 77, 100, 68, 88, -100.
    // Weapon (s = 1): ATK 25 * 1.97 = 49.25 -> 49; DEF -7 * 1.42 = -9.94 -> -9;
    // SPD 4 * 1.81 -> 7; HP 25 * 0.9 = 22.5 -> 22, logged as 250 and 220.
    // Demon Shield (s = 0.5): ATK 2 * 1.49 -> 2, DEF 33 * 0.95 = 31.35 -> 31,
    // SPD -3 * 0.84 = -2.52 -> -2. Kite Guard: ATK -1 * 0.775 -> 0.
    // Accessories (s = 0) keep every stat, after their five draws.
    {"0", "1", "1", "0.5", "0", "0", "", "", "abc",
     {{3, "Iron Sword", 500, 49, -9, 0, 7, 22},
      {5, "Demon Shield", 1200, 2, 31, 3, -2, 6},
      {6, "Kite Guard", 700, 0, 8, 0, 2, 0},
      {9, "Moon Ring", 350, 0, 3, 10, -2, 5}},
     "  ========\nWEAPON TABLE\n  ========\n\n"
     "Weapon ID #3\nName: Iron Sword\nPrice: [500, 500] G\n"
     "Stats: [25, 49] ATK / [-7, -9] DEF / [0, 0] MAG / [4, 7] SPD / [250, 220] HP\n\n"
     "  ========\nSHIELD TABLE\n  ========\n\n"
     "Shield ID #5\nName: Demon Shield\nPrice: [1200, 1200] G\n"
     "Stats: [2, 2] ATK / [33, 31] DEF / [5, 3] MAG / [-3, -2] SPD / [120, 60] HP\n\n"
     "Shield ID #6\nName: Kite Guard\nPrice: [700, 700] G\n"
     "Stats: [-1, 0] ATK / [14, 8] DEF / [0, 0] MAG / [2, 2] SPD / [0, 0] HP\n\n"
     "   ========\nACCESSORY TABLE\n   ========\n\n"
     "Accessory ID #9\nName: Moon Ring\nPrice: [350, 350] G\n"
     "Stats: [0, 0] ATK / [3, 3] DEF / [10, 10] MAG / [-2, -2] SPD / [50, 50] HP\n\n"},

    // Prices on (minimum 600, variance 0.5), shuffle off, multiplier 2. Seed
    // "prices" draws the price r first: -87 for the weapon, so 500 -> 600 (below
    // the minimum); 22 keeps the Demon Shield's 1200; -79 bounds the Kite
    // Guard's 700 by 700 * 0.605 = 423, which the minimum raises to 600.
    // Weapon stats (s = 0.5) with r = 12, 100, 53, 29, -75: ATK 25 * 1.06 * 2 -> 53,
    // DEF -7 * 1.5 * 2 = -21, HP 25 * 0.625 * 2 = 31.25 -> 31.
    {"0", "2", "0.5", "0.25", "1", "1", "600", "0.5", "prices",
     {{3, "Iron Sword", 600, 53, -21, 0, 9, 31},
      {5, "Demon Shield", 1200, 4, 67, 7, -5, 27},
      {6, "Kite Guard", 600, -2, 27, 0, 3, 0},
      {9, "Moon Ring", 600, 0, 10, 27, -5, 0}},
     "  ========\nWEAPON TABLE\n  ========\n\n"
     "Weapon ID #3\nName: Iron Sword\nPrice: [500, 600] G\n"
     "Stats: [25, 53] ATK / [-7, -21] DEF / [0, 0] MAG / [4, 9] SPD / [250, 310] HP\n\n"
     "  ========\nSHIELD TABLE\n  ========\n\n"
     "Shield ID #5\nName: Demon Shield\nPrice: [1200, 1200] G\n"
     "Stats: [2, 4] ATK / [33, 67] DEF / [5, 7] MAG / [-3, -5] SPD / [120, 270] HP\n\n"
     "Shield ID #6\nName: Kite Guard\nPrice: [700, 600] G\n"
     "Stats: [-1, -2] ATK / [14, 27] DEF / [0, 0] MAG / [2, 3] SPD / [0, 0] HP\n\n"
     "   ========\nACCESSORY TABLE\n   ========\n\n"
     "Accessory ID #9\nName: Moon Ring\nPrice: [350, 600] G\n"
     "Stats: [0, 0] ATK / [3, 10] DEF / [10, 27] MAG / [-2, -5] SPD / [50, 0] HP\n\n"},

    // Shuffle and prices on (minimum 100, variance 0.3), multiplier 1.5. Seed
    // "shuffle", weapon: price tiers draw 899, 995, 3061, 9158, 54790, 159037,
    // 5110367 and pick 899; k = 88 gives 899 * 8.8 = 7911.2 -> 7911, kept by r = 54.
    // ATK tiers draw 9, 1, 37, 31, 26, 263 and pick 263; r = -79 with s = 0.2:
    // 263 * 0.842 * 1.5 = 332.169 -> 332. Shields shuffle ATK from the side-stat
    // tiers and DEF from the main ones: the Demon Shield draws ATK 44
    // (-1, 5, 44, -7, 67, 150) and DEF 2 (3, 2, 23, 49, 22, 113), then
    // r = 45: 44 * 1.18 * 1.5 = 77.88 -> 77; r = -30: 2 * 0.88 * 1.5 = 2.64 -> 2.
    {"1", "1.5", "0.2", "0.4", "0.6", "1", "100", "0.3", "shuffle",
     {{3, "Iron Sword", 7911, 332, -1, -1, 323, 11},
      {5, "Demon Shield", 5803552, 77, 2, 84, 73, 132},
      {6, "Kite Guard", 2087, -1, 40, 9, 9, 62},
      {9, "Moon Ring", 7448569, 104, 32, 15, 28, 16}},
     "  ========\nWEAPON TABLE\n  ========\n\n"
     "Weapon ID #3\nName: Iron Sword\nPrice: [500, 7911] G\n"
     "Stats: [25, 332] ATK / [-7, -1] DEF / [0, -1] MAG / [4, 323] SPD / [250, 110] HP\n\n"
     "  ========\nSHIELD TABLE\n  ========\n\n"
     "Shield ID #5\nName: Demon Shield\nPrice: [1200, 5803552] G\n"
     "Stats: [2, 77] ATK / [33, 2] DEF / [5, 84] MAG / [-3, 73] SPD / [120, 1320] HP\n\n"
     "Shield ID #6\nName: Kite Guard\nPrice: [700, 2087] G\n"
     "Stats: [-1, -1] ATK / [14, 40] DEF / [0, 9] MAG / [2, 9] SPD / [0, 620] HP\n\n"
     "   ========\nACCESSORY TABLE\n   ========\n\n"
     "Accessory ID #9\nName: Moon Ring\nPrice: [350, 7448569] G\n"
     "Stats: [0, 104] ATK / [3, 32] DEF / [10, 15] MAG / [-2, 28] SPD / [50, 160] HP\n\n"},
};

TEST(EquipmentTest, RunsWriteEveryFieldAndLogEveryRecord) {
    for (const RunCase& c : RUNS) {
        test::TempDir dir, expected;
        write_archive(dir / "GAME.PAC", STORED);
        write_archive(expected / "GAME.PAC", c.written);

        test::Answers a;
        a.equip = "1";
        a.equip_shuffle = c.shuffle;
        a.equip_multiplier = c.multiplier;
        a.weapon_variance = c.weapon;
        a.shield_variance = c.shield;
        a.accessory_variance = c.accessory;
        a.prices = c.prices;
        a.price_minimum = c.minimum;
        a.price_variance = c.price_variance;
        a.seed = c.seed;
        const auto result = test::run_tool(dir.path, test::answer_script(a));
        ASSERT_EQ(result.err, "error: end of input\n") << c.seed;  // input ends at the next pass
        EXPECT_NE(result.out.find("> Randomizing Equipment...\nDone.\nWriting to GAME.PAC...\n"),
                  std::string::npos)
            << c.seed;
        EXPECT_EQ(equipment_entries(dir, c.seed), c.log) << c.seed;
        EXPECT_EQ(test::file_difference(dir / "GAME.PAC", expected / "GAME.PAC"), "") << c.seed;
    }
}

TEST(EquipmentTest, AStatThatDoesNotFitEndsTheRunAndLeavesTheArchive) {
    test::TempDir dir, original;
    Equipment strong = STORED;
    strong.weapon.atk = 20000;  // times 2.0 with no variance: 40000, past the i16 range
    write_archive(dir / "GAME.PAC", strong);
    write_archive(original / "GAME.PAC", strong);

    test::Answers a;
    a.equip = "1";
    a.equip_multiplier = "2";
    a.seed = "big";
    const auto result = test::run_tool(dir.path, test::answer_script(a));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err.rfind("error: ", 0), 0U) << result.err;
    EXPECT_NE(result.err.find("40000"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_EQ(result.out.find("Writing to GAME.PAC..."), std::string::npos);
    EXPECT_EQ(test::file_difference(dir / "GAME.PAC", original / "GAME.PAC"), "");
    EXPECT_EQ(test::folder_entries(dir.path), std::vector<std::string>{"GAME.PAC"});
}

// Tier lists of the stat shuffle, as the draws of a record must use them.
constexpr Tier MAIN[] = {{1, 10}, {1, 10}, {1, 50}, {1, 50}, {1, 100}, {1, 300}};
constexpr Tier SIDE[] = {{-2, 10}, {-2, 10}, {-10, 50}, {-10, 50}, {-20, 100}, {-60, 300}};
constexpr Tier HP[] = {{0, 10}, {0, 10}, {0, 50}, {0, 50}, {0, 100}, {0, 300}};
constexpr Tier ACCESSORY[] = {{0, 10}, {0, 10}, {-2, 50}, {-2, 50}, {-5, 100}, {-15, 300}};

using test::add_tiered;
using test::Draws;

// The ranges one record draws from, in order: price shuffle, price bound, the
// five stat shuffles (ATK, DEF, MAG, SPD, HP), the five variance draws.
Draws record_draws(bool shuffle, bool prices, std::span<const Tier> atk, std::span<const Tier> def,
                   std::span<const Tier> others, std::span<const Tier> hp) {
    Draws draws;
    if (prices && shuffle) {
        add_tiered(draws, test::PRICE_TIERS);
        draws.push_back({1, 100});
    }
    if (prices) draws.push_back({-100, 100});
    if (shuffle)
        for (auto tiers : {atk, def, others, others, hp}) add_tiered(draws, tiers);
    for (int stat = 0; stat < 5; ++stat) draws.push_back({-100, 100});
    return draws;
}

// The equipment options of the in-process runs.
void set_options(RunOptions& o, bool shuffle, bool prices) {
    o.equipment.enabled = true;
    o.equipment.shuffle = shuffle;
    o.equipment.multiplier = 1.0;
    o.equipment.weapon_variance = o.equipment.shield_variance = o.equipment.accessory_variance = 0.5;
    o.prices.enabled = prices;
    o.prices.minimum = 2;
    o.prices.variance = 0.5;
}

TEST(EquipmentTest, EachRecordMakesExactlyItsListedDraws) {
    test::TempDir dir;
    write_archive(dir / "GAME.PAC", STORED);
    struct Case {
        bool shuffle, prices;
        std::size_t per_record;
    };
    for (const Case& c : {Case{true, true, 50}, Case{true, false, 40}, Case{false, true, 6},
                          Case{false, false, 5}}) {
        const Draws weapon = record_draws(c.shuffle, c.prices, MAIN, SIDE, SIDE, HP);
        // Shields draw ATK before DEF although DEF is stored first.
        const Draws shield = record_draws(c.shuffle, c.prices, SIDE, MAIN, SIDE, HP);
        const Draws accessory = record_draws(c.shuffle, c.prices, ACCESSORY, ACCESSORY, ACCESSORY, ACCESSORY);
        ASSERT_EQ(weapon.size(), c.per_record);

        test::InProcessRun p(dir / "GAME.PAC", "count");
        set_options(p.run.options, c.shuffle, c.prices);
        randomize_equipment(p.run, p.scans);
        EXPECT_EQ(p.run.generator.engine, test::replayed("count", {weapon, shield, shield, accessory}).engine)
            << c.shuffle << c.prices;
        EXPECT_EQ(p.progress, "Randomizing Equipment...\nDone.\n");
    }
}

TEST(EquipmentTest, AWindowWithoutRecordsLeavesOnlyItsBanner) {
    test::TempDir dir;
    archive_maker::write_sparse_archive((dir / "GAME.PAC").string(), ARCHIVE_END_OF_TABLES,
                                        {{WEAPON_TABLE + 40, weapon_record(STORED.weapon)}});
    test::InProcessRun p(dir / "GAME.PAC", "empty");
    set_options(p.run.options, true, true);
    randomize_equipment(p.run, p.scans);
    EXPECT_EQ(p.run.generator.engine,
              test::replayed("empty", {record_draws(true, true, MAIN, SIDE, SIDE, HP)}).engine);
    const std::string& log = p.run.log;
    const std::string lone_banners = "  ========\nSHIELD TABLE\n  ========\n\n"
                                     "   ========\nACCESSORY TABLE\n   ========\n\n";
    EXPECT_TRUE(log.starts_with(WEAPON_BANNER + "Weapon ID #3\nName: Iron Sword\n")) << log;
    EXPECT_TRUE(log.ends_with(" HP\n\n" + lone_banners)) << log;
}

}  // namespace
