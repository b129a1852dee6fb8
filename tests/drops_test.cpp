// The item tables and the drop randomizer: random_item per table number,
// end-to-end runs of the real binary on hand-placed loot spaces and monster
// drops (exact log entries, exact archive bytes), and the drops' draws checked
// in-process through the generator's state.
//
// Expected values were worked out by hand from the generator: python3's
// random.Random(seed.encode()) draws what our generator draws (randint(a, b) is
// draw a..b, randrange(n) the position a pick over n values takes).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "archive_maker.h"
#include "game/draws.h"
#include "game/table_directory.h"
#include "randomizers/drops.h"
#include "randomizers/item_tables.h"
#include "run/run.h"
#include "draw_replay.h"
#include "test_support.h"

namespace {

TEST(ItemTablesTest, TablesWithoutIdsGiveZeroAndDrawNothing) {
    for (std::int64_t table : {0, 4, 9, 127, 131, 132, 136, 255}) {
        Generator generator = seeded_generator("items");
        const Generator reference = seeded_generator("items");
        EXPECT_EQ(random_item(generator, table), 0) << table;
        EXPECT_TRUE(generator.engine == reference.engine) << table;
    }
}

TEST(ItemTablesTest, EachTableDrawsItsIdsInOneCall) {
    struct Case {
        std::int64_t table, low, high;
    };
    const Case cases[] = {{1, 1, 67},   {2, 1, 40},   {3, 1, 33},   {6, 1, 23},
                          {7, 1, 19},   {8, 1, 38},   {128, 0, 19}, {129, 0, 6},
                          {130, 0, 9},  {133, 0, 2},  {134, 0, 2},  {135, 0, 8}};
    constexpr int calls = 3000;
    for (const Case& c : cases) {
        Generator generator = seeded_generator("items");
        Generator reference = seeded_generator("items");
        std::set<std::int64_t> seen;
        for (int i = 0; i < calls; ++i) seen.insert(random_item(generator, c.table));
        for (int i = 0; i < calls; ++i) draw(reference, c.low, c.high);
        // Every id of the range turns up, and nothing outside it.
        EXPECT_EQ(*seen.begin(), c.low) << c.table;
        EXPECT_EQ(*seen.rbegin(), c.high) << c.table;
        EXPECT_EQ(static_cast<std::int64_t>(seen.size()), c.high - c.low + 1) << c.table;
        EXPECT_TRUE(generator.engine == reference.engine) << c.table;
    }

    Generator generator = seeded_generator("items");
    Generator reference = seeded_generator("items");
    std::set<std::int64_t> seen;
    for (int i = 0; i < calls; ++i) seen.insert(random_item(generator, 5));
    for (int i = 0; i < calls; ++i) draw(reference, 0, 48);
    std::set<std::int64_t> table_5{46, 47, 48, 49, 56};
    for (std::int64_t id = 1; id <= 44; ++id) table_5.insert(id);
    EXPECT_EQ(seen, table_5);
    EXPECT_TRUE(generator.engine == reference.engine);
}

// A loot space: two matched bytes with a zero after each, then item pairs.
Bytes loot_space(std::uint8_t first, std::uint8_t second,
                 const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs) {
    Bytes record{first, 0, second, 0};
    for (const auto& [id, table] : pairs) record.insert(record.end(), {id, table});
    return record;
}

// A monster drop record: tag, monster id, two chances, a zero, two item pairs.
Bytes monster_drop(std::uint8_t monster, std::uint8_t chance_0, std::uint8_t chance_1,
                   std::pair<std::uint8_t, std::uint8_t> item_0,
                   std::pair<std::uint8_t, std::uint8_t> item_1) {
    return {0x53, 0, 0, 0, monster, chance_0, chance_1, 0,
            item_0.first, item_0.second, item_1.first, item_1.second};
}

constexpr std::int64_t SPACE_A = LOOT_SPACE_TABLE + 16;
constexpr std::int64_t SPACE_B = LOOT_SPACE_TABLE + 64;
constexpr std::int64_t MONSTERS = MONSTER_DROP_TABLE + 8;

// Space A: five pairs in a row, among them tables 4, 131 and 132 and item 55 of
// table 5, ended by two zero bytes. Space B: one pair of table 128.
// Monster 7 drops the special item with a stored chance of 0; monster 8 has two
// slots outside every item table; monster 9 one such slot; monster 10 stored
// chances of 0 and ordinary items.
std::vector<std::pair<std::int64_t, Bytes>> drop_records() {
    Bytes monsters;
    for (const Bytes& record : {monster_drop(7, 0, 40, {55, 5}, {12, 2}),
                                monster_drop(8, 25, 60, {3, 9}, {4, 0}),
                                monster_drop(9, 50, 20, {3, 200}, {5, 6}),
                                monster_drop(10, 0, 0, {2, 1}, {1, 130})})
        monsters.insert(monsters.end(), record.begin(), record.end());
    return {{SPACE_A, loot_space(0x04, 0x06, {{10, 1}, {7, 4}, {55, 5}, {3, 131}, {9, 132}})},
            {SPACE_B, loot_space(0x42, 0x0A, {{4, 128}})},
            {MONSTERS, monsters}};
}

const std::string LOOT_BANNER = "      =========\nLOOT SPACE DROP TABLE\n      =========\n\n";
const std::string MONSTER_BANNER = "     ========\nMONSTER DROP TABLE\n     ========\n\n";

// Without exploits, seed loot42 draws: 17 of 1..67 for [10, 1]; position 45 of
// table 5 for [55, 5], which is id 47 (44 ids, then 46); 0 of 0..19 for
// [4, 128]. Monster 7: chances 0 and 15 (x5 = 75), the special item's table-5
// pick (position 30, thrown away), 12 of 1..40. Monster 8: chances 3 and 15,
// no item draw. Monster 9: chances 13 and 5 (25), 4 of 1..23. Monster 10:
// chances 19 and 3, 50 of 1..67, 6 of 0..9.
const std::string LOG_WITHOUT_EXPLOITS =
    LOOT_BANNER +
    "Loot ID Change: [10, 1] -> [17, 1]\n"
    "Loot ID Change: [7, 4] -> [0, 4]\n"
    "Loot ID Change: [55, 5] -> [47, 5]\n"
    "Loot ID Change: [3, 131] -> [0, 131]\n"
    "Loot ID Change: [9, 132] -> [0, 132]\n"
    "\n"
    "Loot ID Change: [4, 128] -> [0, 128]\n"
    "\n" +
    MONSTER_BANNER +
    "Monster ID #7\n"
    "Loot ID Change: [55, 5] -> [55, 5]\n"
    "Loot ID Change: [12, 2] -> [12, 2]\n"
    "Drop Chances: [0, 40] -> [100, 75]\n"
    "\n"
    "Monster ID #8\n"
    "Monster ID #9\n"
    "Loot ID Change: [5, 6] -> [4, 6]\n"
    "Drop Chances: [50, 20] -> [0, 25]\n"
    "\n"
    "Monster ID #10\n"
    "Loot ID Change: [2, 1] -> [50, 1]\n"
    "Loot ID Change: [1, 130] -> [6, 130]\n";

// With exploits, seed loot42 picks the loot tables at positions 34 (133), 1 (1),
// 31 (132), 30 (131), 11 (6) and 31 (132) of the 41-entry list, with the ids 0
// of 0..2, 1 of 1..67 and 4 of 1..23 between them; 131 and 132 draw no id.
// Monster 7: chances 13 and 5 (25), pick position 7 thrown away, 39 of 1..40.
// Monster 8: chances 3 and 12. Monster 9: chances 12 and 14 (70), 17 of 1..23.
// Monster 10: chances 2 and 2, 47 of 1..67, 2 of 0..9.
const std::string LOG_WITH_EXPLOITS =
    LOOT_BANNER +
    "Loot ID Change: [10, 1] -> [0, 133]\n"
    "Loot ID Change: [7, 4] -> [1, 1]\n"
    "Loot ID Change: [55, 5] -> [0, 132]\n"
    "Loot ID Change: [3, 131] -> [0, 131]\n"
    "Loot ID Change: [9, 132] -> [4, 6]\n"
    "\n"
    "Loot ID Change: [4, 128] -> [0, 132]\n"
    "\n" +
    MONSTER_BANNER +
    "Monster ID #7\n"
    "Loot ID Change: [55, 5] -> [55, 5]\n"
    "Loot ID Change: [12, 2] -> [39, 2]\n"
    "Drop Chances: [0, 40] -> [100, 25]\n"
    "\n"
    "Monster ID #8\n"
    "Monster ID #9\n"
    "Loot ID Change: [5, 6] -> [17, 6]\n"
    "Drop Chances: [50, 20] -> [0, 70]\n"
    "\n"
    "Monster ID #10\n"
    "Loot ID Change: [2, 1] -> [47, 1]\n"
    "Loot ID Change: [1, 130] -> [2, 130]\n";

TEST(DropsTest, ItemsAndChancesAreRewrittenAndLoggedWithAndWithoutExploits) {
    struct Case {
        std::string exploits;
        std::string log;
        std::vector<std::pair<std::int64_t, Bytes>> written;
    };
    const Case cases[] = {
        {"0",
         LOG_WITHOUT_EXPLOITS,
         {{SPACE_A + 4, {17, 1, 0, 4, 47, 5, 0, 131, 0, 132}},
          {SPACE_B + 4, {0, 128}},
          // Monster 7: chances, then both pairs; monster 8 untouched; monster
          // 9: chances and slot 1 only; monster 10: both pairs, chances kept.
          {MONSTERS + 5, {100, 75}},
          {MONSTERS + 8, {55, 5, 12, 2}},
          {MONSTERS + 24 + 5, {0, 25}},
          {MONSTERS + 24 + 10, {4, 6}},
          {MONSTERS + 36 + 8, {50, 1, 6, 130}}}},
        {"1",
         LOG_WITH_EXPLOITS,
         {{SPACE_A + 4, {0, 133, 1, 1, 0, 132, 0, 131, 4, 6}},
          {SPACE_B + 4, {0, 132}},
          {MONSTERS + 5, {100, 25}},
          {MONSTERS + 8, {55, 5, 39, 2}},
          {MONSTERS + 24 + 5, {0, 70}},
          {MONSTERS + 24 + 10, {17, 6}},
          {MONSTERS + 36 + 8, {47, 1, 2, 130}}}},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        archive_maker::write_sparse_archive((dir / "GAME.PAC").string(), ARCHIVE_END_OF_TABLES,
                                            drop_records());
        // The expected archive: the same records, then the new bytes over them.
        auto expected = drop_records();
        expected.insert(expected.end(), c.written.begin(), c.written.end());
        archive_maker::write_sparse_archive((dir / "expected").string(), ARCHIVE_END_OF_TABLES,
                                            expected);

        test::Answers answers;
        answers.drops = "1";
        answers.exploits = c.exploits;
        answers.seed = "loot42";
        const auto result = test::run_tool(dir.path, test::answer_script(answers));
        EXPECT_EQ(result.err, "error: end of input\n");
        EXPECT_NE(result.out.find("Randomizing Drops...\nDone.\nWriting to GAME.PAC...\n"),
                  std::string::npos);
        const std::string log = test::read_log(dir / "VelmoraWii_loot42.txt");
        const auto banner = log.find(LOOT_BANNER);
        ASSERT_NE(banner, std::string::npos);
        EXPECT_EQ(log.substr(banner), c.log) << "exploits " << c.exploits;
        EXPECT_EQ(test::file_difference(dir / "GAME.PAC", dir / "expected"), "");
    }
}

TEST(DropsTest, EachRecordMakesExactlyItsListedDraws) {
    test::TempDir dir;
    archive_maker::write_sparse_archive((dir / "GAME.PAC").string(), ARCHIVE_END_OF_TABLES,
                                        drop_records());
    test::InProcessRun p(dir / "GAME.PAC", "loot42");
    ::Run& run = p.run;
    run.options.drops.enabled = true;
    randomize_drops(run, p.scans);

    Generator reference = seeded_generator("loot42");
    const std::vector<std::pair<std::int64_t, std::int64_t>> draws = {
        {1, 67}, {0, 48}, {0, 19},                 // space A (4, 131, 132 draw nothing), space B
        {0, 20}, {0, 20}, {0, 48}, {1, 40},        // monster 7: the special item still draws
        {0, 20}, {0, 20},                          // monster 8: chances only
        {0, 20}, {0, 20}, {1, 23},                 // monster 9
        {0, 20}, {0, 20}, {1, 67}, {0, 9}};        // monster 10
    for (const auto& [low, high] : draws) draw(reference, low, high);
    EXPECT_TRUE(run.generator.engine == reference.engine);
    EXPECT_EQ(p.progress, "Randomizing Drops...\nDone.\n");
}

}  // namespace
