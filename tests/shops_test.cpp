// The shop randomizer: end-to-end runs of the real binary on hand-placed shop
// stock (exact log entries, exact archive bytes), with and without exploits,
// and its draws checked in-process through the generator's state.
//
// Expected values were worked out by hand from the generator: python3's
// random.Random(seed.encode()) draws what our generator draws (randint(a, b) is
// draw a..b, choice(list) a pick from the list in its stated order, and a
// forced id is removed from its list once picked).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "archive_maker.h"
#include "game/draws.h"
#include "game/table_directory.h"
#include "randomizers/shops.h"
#include "run/run.h"
#include "draw_replay.h"
#include "test_support.h"

namespace {

// The stock of one table: its runs of ids in window order, each stored with a
// 0x00 behind it from the start of the window. A weapon shop is a weapon run
// and a shield run; a magic shop a field, an offense and a defense run.
using Runs = std::vector<Bytes>;

struct Stock {
    Runs weapon_shops, item_shops, magic_shops;
};

Bytes joined(const Runs& runs) {
    Bytes bytes;
    for (const Bytes& run : runs) {
        bytes.insert(bytes.end(), run.begin(), run.end());
        bytes.push_back(0);
    }
    return bytes;
}

std::vector<std::pair<std::int64_t, Bytes>> placed(const Stock& stock) {
    return {{WEAPON_SHOP_TABLE, joined(stock.weapon_shops)},
            {ITEM_SHOP_TABLE, joined(stock.item_shops)},
            {MAGIC_SHOP_TABLE, joined(stock.magic_shops)}};
}

Bytes ids(int first, int last) {
    Bytes run;
    for (int id = first; id <= last; ++id) run.push_back(static_cast<std::uint8_t>(id));
    return run;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Weapon shop 1 has twelve weapon ids before its 0x00, so only the last ten
// are its stock; item shop 3 has eleven ids, so only the last nine are.
const Stock SEVEN_ITEM_SHOPS{
    {Bytes{65, 66} + ids(1, 10), {35, 36, 37}, {67}, {40}},
    {ids(1, 8), ids(9, 17), Bytes{47, 48} + ids(18, 26), ids(27, 34), ids(35, 42),
     {43, 44, 45, 46, 47, 48, 49, 1}, ids(2, 10)},
    {ids(56, 63), ids(1, 4), ids(31, 34)}};

const Stock FOUR_ITEM_SHOPS{SEVEN_ITEM_SHOPS.weapon_shops,
                            {SEVEN_ITEM_SHOPS.item_shops.begin(),
                             SEVEN_ITEM_SHOPS.item_shops.begin() + 4},
                            SEVEN_ITEM_SHOPS.magic_shops};

// The stock after the run: each run's found ids replaced by `news`; bytes in
// front of the found ids stay.
Stock restocked(const Stock& stock, const Stock& news) {
    auto replace = [](Runs runs, const Runs& found) {
        for (std::size_t r = 0; r < runs.size(); ++r)
            std::copy(found[r].begin(), found[r].end(), runs[r].end() - std::ssize(found[r]));
        return runs;
    };
    return {replace(stock.weapon_shops, news.weapon_shops), replace(stock.item_shops, news.item_shops),
            replace(stock.magic_shops, news.magic_shops)};
}

// One line per found slot ("label old -> new"), then a blank line per run;
// the labels take turns run by run.
std::string entries(const std::vector<std::string_view>& labels, const Runs& runs,
                    const Runs& news) {
    std::string text;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::size_t skipped = runs[r].size() - news[r].size();
        for (std::size_t i = 0; i < news[r].size(); ++i)
            text += std::string(labels[r % labels.size()]) + std::to_string(runs[r][skipped + i]) +
                    " -> " + std::to_string(news[r][i]) + "\n";
        text += "\n";
    }
    return text;
}

const std::string WEAPON_BANNER = "    =========\nWEAPON SHOP TABLE\n    =========\n\n";

std::string shop_log(const Stock& stock, const Stock& news) {
    return WEAPON_BANNER +
           entries({"Weapon ID Change: ", "Shield ID Change: "}, stock.weapon_shops,
                   news.weapon_shops) +
           "    =======\nITEM SHOP TABLE\n    =======\n\n" +
           entries({"Consume ID Change: "}, stock.item_shops, news.item_shops) +
           "    ========\nMAGIC SHOP TABLE\n    ========\n\n" +
           entries({"Field Magic ID Change: ", "Offense Magic ID Change: ",
                    "Defense Magic ID Change: "},
                   stock.magic_shops, news.magic_shops);
}

// Seed shop4 without exploits: weapon picks from the 52-entry list, shield
// picks from the 36-entry list, item picks from the 43-entry list. The forced
// slots (slot 0 of shops 1 to 6, slot 1 of shops 5 and 6) get 8, 32, 36, 28,
// 40 and 30, 20 and 39: every forced id once; shop 7 has none.
const Stock NEW_WITHOUT_EXPLOITS{
    {{10, 3, 52, 44, 45, 30, 42, 20, 50, 40}, {11, 34, 4}, {22}, {8}},
    {{8, 9, 3, 42, 38, 18, 35, 19},
     {32, 34, 33, 19, 37, 11, 13, 39, 33},
     {36, 8, 15, 43, 30, 2, 1, 18, 30},
     {28, 38, 44, 3, 10, 9, 44, 4},
     {40, 30, 21, 13, 17, 36, 40, 24},
     {20, 39, 6, 46, 8, 28, 42, 40},
     {44, 1, 25, 4, 39, 42, 6, 28, 36}},
    {{71, 76, 91, 79, 64, 87, 84, 79}, {11, 1, 19, 20}, {34, 36, 31, 35}}};

// Seed shop4 with exploits and four item shops: weapons draw 1..67, shields
// 1..40, other item slots pick from the 49 ids of item table 5, which gives
// 27, 12, 49 and 56, ids no item shop gets without exploits. The forced slots
// get 32, 20, 8 and 30; 28, 36, 39 and 40 are placed nowhere.
const Stock NEW_WITH_EXPLOITS{
    {{19, 6, 59, 39, 21, 66, 8, 43, 16, 5}, {9, 3, 40}, {33}, {33}},
    {{32, 26, 32, 31, 49, 18, 35, 11},
     {20, 37, 31, 27, 8, 56, 14, 41, 28},
     {8, 1, 17, 28, 12, 56, 36, 42, 3},
     {30, 9, 42, 4, 27, 19, 49, 20}},
    {{67, 71, 89, 93, 78, 65, 78, 61}, {22, 4, 13, 20}, {31, 42, 32, 33}}};

TEST(ShopsTest, EverySlotIsRestockedAndLoggedWithAndWithoutExploits) {
    struct Case {
        std::string exploits;
        const Stock& stock;
        const Stock& news;
    };
    const Case cases[] = {{"0", SEVEN_ITEM_SHOPS, NEW_WITHOUT_EXPLOITS},
                          {"1", FOUR_ITEM_SHOPS, NEW_WITH_EXPLOITS}};
    for (const Case& c : cases) {
        test::TempDir dir;
        archive_maker::write_sparse_archive((dir / "GAME.PAC").string(), ARCHIVE_END_OF_TABLES,
                                            placed(c.stock));
        test::Answers answers;
        answers.shops = "1";
        answers.exploits = c.exploits;
        answers.seed = "shop4";
        const auto result = test::run_tool(dir.path, test::answer_script(answers));
        EXPECT_EQ(result.err, "error: end of input\n");
        EXPECT_NE(result.out.find("Randomizing Shops...\nDone.\nWriting to GAME.PAC...\n"),
                  std::string::npos);

        const std::string log = test::read_log(dir / "VelmoraWii_shop4.txt");
        const auto banner = log.find(WEAPON_BANNER);
        ASSERT_NE(banner, std::string::npos);
        EXPECT_EQ(log.substr(banner), shop_log(c.stock, c.news)) << "exploits " << c.exploits;

        archive_maker::write_sparse_archive((dir / "expected").string(), ARCHIVE_END_OF_TABLES,
                                            placed(restocked(c.stock, c.news)));
        EXPECT_EQ(test::file_difference(dir / "GAME.PAC", dir / "expected"), "");
    }
}

TEST(ShopsTest, EverySlotMakesOneDraw) {
    test::TempDir dir;
    archive_maker::write_sparse_archive((dir / "GAME.PAC").string(), ARCHIVE_END_OF_TABLES,
                                        placed(SEVEN_ITEM_SHOPS));
    test::InProcessRun p(dir / "GAME.PAC", "shop4");
    ::Run& run = p.run;
    run.options.shops.enabled = true;
    randomize_shops(run, p.scans);

    // A pick over n values is a draw 0..n-1. The forced list shrinks by one
    // per forced slot: 8 entries at the first, 1 at the eighth.
    std::vector<std::pair<std::int64_t, std::int64_t>> draws;
    auto add = [&draws](int times, std::int64_t low, std::int64_t high) {
        for (int i = 0; i < times; ++i) draws.emplace_back(low, high);
    };
    add(10, 0, 51), add(3, 0, 35), add(1, 0, 51), add(1, 0, 35);  // weapon shops
    add(1, 0, 7), add(7, 0, 42);                                   // item shop 1
    add(1, 0, 6), add(8, 0, 42);                                   // 2
    add(1, 0, 5), add(8, 0, 42);                                   // 3
    add(1, 0, 4), add(7, 0, 42);                                   // 4
    add(1, 0, 3), add(1, 0, 2), add(6, 0, 42);                     // 5
    add(1, 0, 1), add(1, 0, 0), add(6, 0, 42);                     // 6
    add(9, 0, 42);                                                 // 7
    add(8, 56, 93), add(4, 1, 23), add(4, 31, 48);                 // magic shop
    Generator reference = seeded_generator("shop4");
    for (const auto& [low, high] : draws) draw(reference, low, high);
    EXPECT_TRUE(run.generator.engine == reference.engine);
    EXPECT_EQ(p.progress, "Randomizing Shops...\nDone.\n");
}

}  // namespace
