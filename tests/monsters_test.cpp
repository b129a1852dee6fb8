// The monster randomizer: end-to-end runs of the real binary on hand-placed
// records (exact log entries, exact archive bytes), and its draws per record
// checked in-process through the generator's state.
//
// Expected values were worked out by hand from the generator: python3's
// random.Random(seed.encode()) draws what our generator draws (randint(a, b) is
// draw a..b), so each variance draw r below gives the factor 1 + (r / 100) * s.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "archive_maker.h"
#include "game/draws.h"
#include "game/table_directory.h"
#include "randomizers/monsters.h"
#include "run/run.h"
#include "draw_replay.h"
#include "test_support.h"

namespace {

struct Monster {
    std::uint8_t id;
    std::string name;
    std::int64_t hp, atk, def, mag, spd, xp, gold;
};

void put_i16(Bytes& bytes, std::int64_t value) {
    const auto word = static_cast<std::uint16_t>(value);
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
}

// Tag, id, two other bytes, a zero, the name and its terminator, three bytes
// of fill, the five stats (HP first), six other bytes, XP and gold.
Bytes monster_record(const Monster& m) {
    Bytes record{'P', 0, 0, 0, m.id, 0x21, 0x07, 0};
    record.insert(record.end(), m.name.begin(), m.name.end());
    record.insert(record.end(), {0, 0, 0, 0});
    for (std::int64_t value : {m.hp, m.atk, m.def, m.mag, m.spd}) put_i16(record, value);
    record.insert(record.end(), {0, 0, 0x12, 0x34, 0x56, 0x78});
    put_i16(record, m.xp);
    put_i16(record, m.gold);
    return record;
}

void write_archive(const std::filesystem::path& path, const std::vector<Monster>& monsters) {
    Bytes records;
    for (const Monster& m : monsters) {
        const Bytes record = monster_record(m);
        records.insert(records.end(), record.begin(), record.end());
    }
    archive_maker::write_sparse_archive(path.string(), ARCHIVE_END_OF_TABLES,
                                        {{MONSTER_TABLE, records}});
}

// The archive after the run must be the same file holding `after`: a stray
// write anywhere shows.
std::string archive_differs_from(const test::TempDir& dir, const std::vector<Monster>& after) {
    test::TempDir expected;
    write_archive(expected / "GAME.PAC", after);
    return test::file_difference(dir / "GAME.PAC", expected / "GAME.PAC");
}

const std::string BANNER = "       ==========\nMONSTER BASE STATS TABLE\n       ==========\n\n";

// The monster entries: everything from the banner to the end of the log
// (monsters are the only area on in these runs).
std::string monster_entries(const test::TempDir& dir, const std::string& seed) {
    const std::string log = test::read_log(dir / ("VelmoraWii_" + seed + ".txt"));
    const auto at = log.find(BANNER);
    return at == std::string::npos ? "(no monster banner in the log)\n" + log : log.substr(at);
}

std::string pair(std::int64_t old_value, std::int64_t new_value) {
    return "[" + std::to_string(old_value) + ", " + std::to_string(new_value) + "]";
}

std::string entry(const Monster& before, const Monster& after) {
    return "Monster ID #" + std::to_string(before.id) + "\nName: " + before.name + "\n" +
           "Stats: " + pair(before.atk, after.atk) + " ATK / " + pair(before.def, after.def) +
           " DEF / " + pair(before.mag, after.mag) + " MAG / " + pair(before.spd, after.spd) +
           " SPD / " + pair(before.hp, after.hp) + " HP\n" +
           "Experience: " + pair(before.xp, after.xp) + "\nGold: " + pair(before.gold, after.gold) +
           "\n\n";
}

test::ToolResult run_monsters(const test::TempDir& dir, const std::string& shuffle,
                              const std::string& multiplier, const std::string& variance,
                              const std::string& seed) {
    test::Answers a;
    a.monsters = "1";
    a.monster_shuffle = shuffle;
    a.monster_multiplier = multiplier;
    a.monster_variance = variance;
    a.seed = seed;
    return test::run_tool(dir.path, test::answer_script(a));
}

// Every stat in use, and a monster whose HP, DEF and MAG are 0 or below, with
// no XP and a negative gold value.
const Monster CAVE_BAT{0, "Cave Bat", 120, 14, 9, 6, 11, 35, 50};
const Monster MIRE_TOAD{136, "Mire-Toad's Kin", 0, 8, 0, -5, 3, 0, -10};

TEST(MonstersTest, VariesEveryStatInUseWithTheShuffleOff) {
    test::TempDir dir;
    write_archive(dir / "GAME.PAC", {CAVE_BAT, MIRE_TOAD});
    const auto result = run_monsters(dir, "0", "1.5", "0.5", "wyvern");
    ASSERT_EQ(result.exit_code, 1);  // input ends at the next pass
    ASSERT_EQ(result.err, "error: end of input\n");
    EXPECT_NE(result.out.find("Randomizing Monsters...\nDone.\n"), std::string::npos);

    // Seed "wyvern" (s 0.5, m 1.5). Cave Bat: r = 83, 27, 61, -90, -92, 52, 85 for ATK, DEF,
    // MAG, SPD, HP, XP, gold: 14 * 1.415 * 1.5 = 29.7 -> 29; 9 * 1.135 * 1.5 -> 15;
    // 6 * 1.305 * 1.5 -> 11; 11 * 0.55 * 1.5 -> 9; HP 120 * 0.54 * 1.5 = 97.2 -> 97;
    // XP 35 * 1.26 * 1.5 -> 66; gold 50 * 1.425 * 1.5 -> 106.
    // Mire-Toad's Kin: HP 0, DEF 0 and MAG -5 draw nothing and stay; r = 41, 42, -1, 56 for
    // ATK, SPD, XP, gold: 8 * 1.205 * 1.5 -> 14; 3 * 1.21 * 1.5 -> 5; XP 0 -> 0;
    // gold -10 * 1.28 * 1.5 = -19.2 -> -19.
    const Monster bat{0, "Cave Bat", 97, 29, 15, 11, 9, 66, 106};
    const Monster toad{136, "Mire-Toad's Kin", 0, 14, 0, -5, 5, 0, -19};
    EXPECT_EQ(monster_entries(dir, "wyvern"),
              BANNER + entry(CAVE_BAT, bat) + entry(MIRE_TOAD, toad));
    EXPECT_EQ(archive_differs_from(dir, {bat, toad}), "");
}

TEST(MonstersTest, DrawsStatsInUseAndTheRewardsAfreshWithTheShuffleOn) {
    test::TempDir dir;
    write_archive(dir / "GAME.PAC", {CAVE_BAT, MIRE_TOAD});
    const auto result = run_monsters(dir, "1", "1.5", "0.5", "wyvern");
    ASSERT_EQ(result.err, "error: end of input\n");

    // Seed "wyvern" (s 0.5, m 1.5). Cave Bat, seven tiered draws (six tiers, then the pick):
    // ATK [8, 1, 12, 48, 96, 191] pick 4 -> 96; DEF [7, 10, 21, ...] pick 2 -> 21;
    // MAG pick 4 -> 58; SPD pick 3 -> 41; HP [43, 79, 972, ...] pick 2 -> 972;
    // XP pick 3 -> 297; gold [75, ...] pick 0 -> 75. Then r = -50, 3, 51, 41, -1, -67, 27:
    // 96 * 0.75 * 1.5 -> 108; 21 * 1.015 * 1.5 -> 31; 58 * 1.255 * 1.5 -> 109;
    // 41 * 1.205 * 1.5 -> 74; 972 * 0.995 * 1.5 = 1450.7 -> 1450; 297 * 0.665 * 1.5 -> 296;
    // 75 * 1.135 * 1.5 -> 127.
    // Mire-Toad's Kin: tiered ATK 22, SPD 238, XP 4781, gold 5013 (HP, DEF and MAG skipped);
    // r = 65, 27, -22, 6: 22 * 1.325 * 1.5 -> 43; 238 * 1.135 * 1.5 -> 405;
    // 4781 * 0.89 * 1.5 -> 6382; 5013 * 1.03 * 1.5 -> 7745.
    const Monster bat{0, "Cave Bat", 1450, 108, 31, 109, 74, 296, 127};
    const Monster toad{136, "Mire-Toad's Kin", 0, 43, 0, -5, 405, 6382, 7745};
    EXPECT_EQ(monster_entries(dir, "wyvern"),
              BANNER + entry(CAVE_BAT, bat) + entry(MIRE_TOAD, toad));
    EXPECT_EQ(archive_differs_from(dir, {bat, toad}), "");
}

// With variance 0.0 every value is only multiplied, so what shows is the bound
// of each field: stats 0..999, HP 1..9999, XP and gold -30000..30000.
TEST(MonstersTest, VariedValuesAreHeldToTheirBounds) {
    struct Case {
        std::string multiplier;
        Monster before, after;
    };
    const Case cases[] = {
        // Stored values already out of bounds are brought to them.
        {"1", {7, "Iron Golem", 10000, 1200, 999, 1000, 1, 31000, -30500},
         {7, "Iron Golem", 9999, 999, 999, 999, 1, 30000, -30000}},
        // 4000 * 3 = 12000 HP, 400 * 3 = 1200 ATK, 12000 * 3 = 36000 XP, -11000 * 3 gold.
        {"3", {8, "Sky Tyrant", 4000, 400, 333, 1, 2, 12000, -11000},
         {8, "Sky Tyrant", 9999, 999, 999, 3, 6, 30000, -30000}},
        // HP 3 * 0.25 = 0.75 truncates to 0 and is written as 1; ATK may become 0;
        // gold -7 * 0.25 = -1.75 truncates toward zero, to -1.
        {"0.25", {9, "Dust Mote", 3, 3, 4, 999, 7, 7, -7},
         {9, "Dust Mote", 1, 0, 1, 249, 1, 1, -1}},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        write_archive(dir / "GAME.PAC", {c.before});
        const auto result = run_monsters(dir, "0", c.multiplier, "0", "bounds");
        ASSERT_EQ(result.err, "error: end of input\n") << c.multiplier;
        EXPECT_EQ(monster_entries(dir, "bounds"), BANNER + entry(c.before, c.after)) << c.multiplier;
        EXPECT_EQ(archive_differs_from(dir, {c.after}), "") << c.multiplier;
    }
}

TEST(MonstersTest, AnEmptyWindowLeavesOnlyTheBanner) {
    test::TempDir dir;
    write_archive(dir / "GAME.PAC", {});
    const auto result = run_monsters(dir, "1", "2", "1", "none");
    ASSERT_EQ(result.err,
              "warning: none of the game's tables were found in GAME.PAC; is it the game's archive?\n"
              "error: end of input\n");
    EXPECT_EQ(monster_entries(dir, "none"), BANNER);
    EXPECT_EQ(archive_differs_from(dir, {}), "");
}

using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;

Ranges operator+(Ranges a, const Ranges& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The draws of one tiered draw: each tier, then the pick among six values.
Ranges tiered(Ranges tiers) {
    tiers.emplace_back(0, static_cast<std::int64_t>(tiers.size()) - 1);
    return tiers;
}

TEST(MonstersTest, EachRecordMakesExactlyItsListedDraws) {
    const Ranges stat = tiered({{1, 10}, {1, 10}, {10, 50}, {10, 50}, {50, 100}, {50, 300}});
    const Ranges hp = tiered({{10, 100}, {10, 100}, {100, 1000}, {100, 1000}, {200, 2000}, {330, 3300}});
    const Ranges xp = tiered({{0, 50}, {0, 50}, {50, 500}, {50, 500}, {500, 5000}, {500, 50000}});
    const Ranges gold = tiered({{-50, 500}, {-50, 500}, {-500, 5000}, {-500, 5000},
                                {-1000, 10000}, {-1000, 10000}});
    const Ranges r = {{-100, 100}};
    const Monster nothing_in_use{1, "Shade", -1, 0, -300, 0, 0, -5, 0};
    struct Case {
        const char* name;
        std::vector<Monster> monsters;
        bool shuffle;
        Ranges draws;
    };
    const Case cases[] = {
        // 56 calls with every stat in use
        {"in use, on", {CAVE_BAT}, true,
         stat + stat + stat + stat + hp + xp + gold + r + r + r + r + r + r + r},
        {"in use, off", {CAVE_BAT}, false, r + r + r + r + r + r + r},
        // ATK and SPD only, then XP and gold: 4 * 7 + 4
        {"some, on", {MIRE_TOAD}, true, stat + stat + xp + gold + r + r + r + r},
        {"none, on", {nothing_in_use}, true, xp + gold + r + r},
        {"none, off", {nothing_in_use}, false, r + r},
        {"no records", {}, true, {}},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        write_archive(dir / "GAME.PAC", c.monsters);
        test::InProcessRun p(dir / "GAME.PAC", "count");
        ::Run& run = p.run;
        run.options.monsters.enabled = true;
        run.options.monsters.shuffle = c.shuffle;
        run.options.monsters.multiplier = 1.0;
        run.options.monsters.variance = 0.5;
        randomize_monsters(run, p.scans);

        Generator reference = seeded_generator("count");
        for (const auto& [low, high] : c.draws) draw(reference, low, high);
        EXPECT_TRUE(run.generator.engine == reference.engine) << c.name;
        EXPECT_EQ(p.progress, "Randomizing Monsters...\nDone.\n") << c.name;
        EXPECT_EQ(run.log.find("Monster ID #"), c.monsters.empty() ? std::string::npos : BANNER.size())
            << c.name;
    }
}

}  // namespace
