// The consumable and gift randomizer: end-to-end runs of the real binary on
// hand-placed records (exact log entries, exact archive bytes) with prices off,
// on, and on with the shuffle; its draws per record checked in-process through
// the generator's state; a gift value too large for its field. Last, a whole
// run with every area and every flag on over a synthetic archive, twice.
//
// Expected values were worked out by hand from the generator: python3's
// random.Random(seed.encode()) draws what our generator draws (randint(a, b) is
// draw a..b, choice(list) a pick), so a variance draw r gives the factor
// 1 + (r / 100) * s.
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
#include "randomizers/consumables.h"
#include "run/run.h"
#include "draw_replay.h"
#include "test_support.h"

namespace {

void put_i32(Bytes& bytes, std::int64_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

void put_name(Bytes& bytes, std::string_view name, int zeros) {
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), static_cast<std::size_t>(zeros), 0);
}

Bytes consumable(std::uint8_t id, std::uint8_t type, std::string_view name, int zeros,
                 std::int64_t price) {
    Bytes record{'i', 0, 0, 0, id, type, 0xAA, 0xBB};
    put_name(record, name, zeros);
    put_i32(record, price);
    record.insert(record.end(), {0x11, 0x22, 0x33, 0x44});  // matched only
    return record;
}

Bytes gift(std::uint8_t id, std::string_view name, int zeros, std::int64_t price,
           std::int64_t value) {
    Bytes record{'l', 0, 0, 0, id, 0, 0xCC, 0xDD};
    put_name(record, name, zeros);
    put_i32(record, price);
    put_i32(record, value);
    record.insert(record.end(), {0x55, 0x66, 0x77, 0x88});  // matched only
    return record;
}

// Prices and gift values of the records, in the order Herb, Angel's Wing-2,
// Silver Locket, Old Vase: the consumables' prices, then each gift's price and
// value.
struct Values {
    std::int64_t herb, wing, locket_price, locket_value, vase_price, vase_value;
};

constexpr Values STORED{120, 2600, 500, 2000, 1, -300};

std::vector<std::pair<std::int64_t, Bytes>> records(const Values& v) {
    Bytes consumables = consumable(5, 2, "Herb", 3, v.herb);
    const Bytes wing = consumable(70, 0, "Angel's Wing-2", 1, v.wing);
    consumables.insert(consumables.end(), wing.begin(), wing.end());
    Bytes gifts = gift(71, "Silver Locket", 2, v.locket_price, v.locket_value);
    const Bytes vase = gift(157, "Old Vase", 8, v.vase_price, v.vase_value);
    gifts.insert(gifts.end(), vase.begin(), vase.end());
    return {{CONSUMABLE_TABLE + 4, consumables}, {GIFT_TABLE + 4, gifts}};
}

const std::string CONSUMABLE_BANNER = "    ========\nCONSUMABLE TABLE\n    ========\n\n";

std::string consumables_log(const Values& v) {
    const auto pair = [](std::int64_t old_value, std::int64_t new_value) {
        return "[" + std::to_string(old_value) + ", " + std::to_string(new_value) + "]";
    };
    return CONSUMABLE_BANNER +
           "Consumable ID # 5\nConsumable Type #2\nName: Herb\nPrice: " + pair(120, v.herb) +
           " G\n\n"
           "Consumable ID # 70\nConsumable Type #0\nName: Angel's Wing-2\nPrice: " +
           pair(2600, v.wing) + " G\n\n" +
           "  ======\nGIFT TABLE\n  ======\n\n"
           "Gift ID #71\nName: Silver Locket\nPrice: " + pair(500, v.locket_price) +
           " G\nKing's Gift Value: " + pair(2000, v.locket_value) + " G\n\n" +
           "Gift ID #157\nName: Old Vase\nPrice: " + pair(1, v.vase_price) +
           " G\nKing's Gift Value: " + pair(-300, v.vase_value) + " G\n\n";
}

TEST(ConsumablesTest, PricesAndGiftValuesAreRewrittenAndLogged) {
    struct Case {
        std::string prices, shuffle;
        Values expected;
    };
    const Case cases[] = {
        // Prices off: no draw; every record is written back as it was and logged.
        {"0", "0", STORED},
        // Seed gifts, minimum 10, variance 0.5: Herb draws -11, factor 0.945,
        // 120 -> 113; the wing draws 94, its bound 3822 keeps 2600; the locket
        // draws 79 (price kept) and -30 (2000 x 0.85 = 1700); the vase draws
        // -87 (bound 0, so the minimum 10) and -88 (-300 x 0.56 = -168).
        {"1", "0", {113, 2600, 500, 1700, 10, -168}},
        // With the shuffle: Herb's tiers pick 2923902, k = 23 gives 6724974 and
        // its bound (r = 14) keeps it; the wing's pick 92846 with k = 52 gives
        // 482799, bound r = -77 lowers it to 296921. The locket's price pick
        // 6759 with k = 64 gives 43257, then its gift tiers pick 371384, then
        // the bound (r = -33) gives 36119 and the value (r = 19) 406665. The
        // vase: 32077 with k = 90 gives 288693, gift pick -4842, bound r = -32
        // gives 242502, value r = 69 gives -6512.
        {"1", "1", {6724974, 296921, 36119, 406665, 242502, -6512}},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        archive_maker::write_sparse_archive((dir / "GAME.PAC").string(), ARCHIVE_END_OF_TABLES,
                                            records(STORED));
        test::Answers answers;
        answers.consumables = "1";
        answers.prices = c.prices;
        answers.price_minimum = "10";
        answers.price_variance = "0.5";
        answers.consumable_shuffle = c.shuffle;
        answers.seed = "gifts";
        const auto result = test::run_tool(dir.path, test::answer_script(answers));
        EXPECT_EQ(result.err, "error: end of input\n");
        EXPECT_NE(result.out.find("Randomizing Consumables...\nDone.\nWriting to GAME.PAC...\n"),
                  std::string::npos);

        const std::string log = test::read_log(dir / "VelmoraWii_gifts.txt");
        const auto banner = log.find(CONSUMABLE_BANNER);
        ASSERT_NE(banner, std::string::npos);
        EXPECT_EQ(log.substr(banner), consumables_log(c.expected))
            << "prices " << c.prices << ", shuffle " << c.shuffle;

        archive_maker::write_sparse_archive((dir / "expected").string(), ARCHIVE_END_OF_TABLES,
                                            records(c.expected));
        EXPECT_EQ(test::file_difference(dir / "GAME.PAC", dir / "expected"), "");
    }
}

TEST(ConsumablesTest, EachRecordMakesExactlyItsListedDraws) {
    using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
    const Ranges price_shuffle = {{10, 1000},     {10, 1000},       {100, 10000},
                                  {100, 10000},   {1000, 100000},   {10000, 1000000},
                                  {100000, 10000000}, {0, 6},      {1, 100}};
    const Ranges gift_shuffle = {{-1000, 1000},   {-1000, 1000},     {-10000, 10000},
                                 {-5000, 5000},   {-50000, 50000},   {-500000, 500000},
                                 {-1000000, 1000000}, {0, 6}};
    const std::pair<std::int64_t, std::int64_t> variance{-100, 100};
    auto join = [](std::initializer_list<Ranges> parts) {
        Ranges all;
        for (const Ranges& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Per consumable 10, 1 or 0 draws; per gift 19, 2 or 0, its value shuffle
    // between the price shuffle and the price bound.
    const Ranges shuffled_consumable = join({price_shuffle, {variance}});
    const Ranges shuffled_gift = join({price_shuffle, gift_shuffle, {variance, variance}});
    struct Case {
        bool prices, shuffle;
        Ranges draws;
    };
    const Case cases[] = {
        {false, false, {}},
        {true, false, {variance, variance, variance, variance, variance, variance}},
        {true, true, join({shuffled_consumable, shuffled_consumable, shuffled_gift, shuffled_gift})},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        archive_maker::write_sparse_archive((dir / "GAME.PAC").string(), ARCHIVE_END_OF_TABLES,
                                            records(STORED));
        test::InProcessRun p(dir / "GAME.PAC", "gifts");
        ::Run& run = p.run;
        run.options.consumables.enabled = true;
        run.options.prices.enabled = c.prices;
        run.options.consumables.shuffle = c.shuffle;
        run.options.prices.minimum = 10;
        run.options.prices.variance = 0.5;
        randomize_consumables(run, p.scans);

        Generator reference = seeded_generator("gifts");
        for (const auto& [low, high] : c.draws) draw(reference, low, high);
        EXPECT_TRUE(run.generator.engine == reference.engine)
            << "prices " << c.prices << ", shuffle " << c.shuffle;
        EXPECT_EQ(p.progress, "Randomizing Consumables...\nDone.\n");
    }
}

TEST(ConsumablesTest, AGiftValueBeyondI32EndsTheProgramAndKeepsTheArchive) {
    // Seed gifts draws -11 for the price bound, then 94 for the value: with
    // variance 1.0, 2147483647 x 1.94 = 4166118275, which no i32 holds.
    const std::vector<std::pair<std::int64_t, Bytes>> placed = {
        {GIFT_TABLE + 4, gift(71, "Crown", 3, 500, 2147483647)}};
    test::TempDir dir;
    archive_maker::write_sparse_archive((dir / "GAME.PAC").string(), ARCHIVE_END_OF_TABLES, placed);
    test::Answers answers;
    answers.consumables = "1";
    answers.prices = "1";
    answers.price_minimum = "10";
    answers.price_variance = "1";
    answers.seed = "gifts";
    const auto result = test::run_tool(dir.path, test::answer_script(answers));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err.rfind("error: ", 0), 0U) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_NE(result.err.find("4166118275"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("Writing to GAME.PAC"), std::string::npos);
    EXPECT_EQ(test::folder_entries(dir.path), std::vector<std::string>{"GAME.PAC"});

    test::TempDir expected;
    archive_maker::write_sparse_archive((expected / "GAME.PAC").string(), ARCHIVE_END_OF_TABLES,
                                        placed);
    EXPECT_EQ(test::file_difference(dir / "GAME.PAC", expected / "GAME.PAC"), "");
}

// The table banners of a log in order, each with the text behind it up to the
// next banner: a rule line of blanks and equals signs, a title ending in
// "TABLE", the same rule line, an empty line.
std::vector<std::pair<std::string, std::string>> tables_of(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream text(log);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    auto is_rule = [](const std::string& line) {
        const auto equals = line.find('=');
        return equals != std::string::npos && equals > 0 &&
               line.find_first_not_of(' ') == equals &&
               line.find_first_not_of('=', equals) == std::string::npos;
    };
    std::vector<std::pair<std::string, std::string>> tables;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool banner = i + 3 < lines.size() && is_rule(lines[i]) && lines[i + 2] == lines[i] &&
                            lines[i + 1].ends_with("TABLE") && lines[i + 3].empty();
        if (banner) {
            tables.emplace_back(lines[i + 1], "");
            i += 3;
        } else if (!tables.empty()) {
            tables.back().second += lines[i] + "\n";
        }
    }
    return tables;
}

TEST(FullRunTest, EveryAreaAndFlagOnRandomizesEveryTableTheSameWayTwice) {
    test::Answers answers;
    answers.equip = answers.magic = answers.classes = answers.monsters = "1";
    answers.equip_shuffle = answers.magic_shuffle = answers.class_shuffle = "1";
    answers.monster_shuffle = "1";
    answers.equip_multiplier = answers.magic_multiplier = "1.5";
    answers.class_multiplier = answers.monster_multiplier = "1.5";
    for (std::string* variance :
         {&answers.weapon_variance, &answers.shield_variance, &answers.accessory_variance,
          &answers.offense_variance, &answers.defense_variance, &answers.field_variance,
          &answers.base_variance, &answers.levelup_variance, &answers.salary_variance,
          &answers.capacity_variance, &answers.monster_variance, &answers.price_variance})
        *variance = "0.5";
    answers.consumables = answers.shops = answers.drops = answers.prices = "1";
    answers.price_minimum = "20";
    answers.consumable_shuffle = "1";
    answers.exploits = "1";
    answers.seed = "everything";

    test::TempDir first, second;
    std::string logs[2];
    for (int pass = 0; pass < 2; ++pass) {
        const test::TempDir& dir = pass == 0 ? first : second;
        archive_maker::make_archive((dir / "GAME.PAC").string(), 7);
        const auto result = test::run_tool(dir.path, test::answer_script(answers));
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, "error: end of input\n");
        EXPECT_NE(result.out.find("Randomizing Equipment...\nDone.\n"
                                  "Randomizing Magic...\nDone.\n"
                                  "Randomizing Classes...\nDone.\n"
                                  "Randomizing Monsters...\nDone.\n"
                                  "Randomizing Shops...\nDone.\n"
                                  "Randomizing Drops...\nDone.\n"
                                  "Randomizing Consumables...\nDone.\n"
                                  "Writing to GAME.PAC...\nDone.\n"
                                  "Writing to output log...\nDone.\n"),
                  std::string::npos)
            << result.out;
        logs[pass] = test::read_log(dir / "VelmoraWii_everything.txt");
    }

    const auto tables = tables_of(logs[0]);
    std::vector<std::string> titles;
    for (const auto& [title, entries] : tables) {
        titles.push_back(title);
        EXPECT_NE(entries.find_first_not_of('\n'), std::string::npos) << title << " has no entry";
    }
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "WEAPON TABLE", "SHIELD TABLE", "ACCESSORY TABLE", "OFFENSE MAGIC TABLE",
                          "DEFENSE MAGIC TABLE", "FIELD MAGIC TABLE", "CLASS BASE STATS TABLE",
                          "CLASS LEVEL-UP BONUS TABLE", "CLASS SALARY TABLE",
                          "CLASS CAPACITY TABLE", "MONSTER BASE STATS TABLE", "WEAPON SHOP TABLE",
                          "ITEM SHOP TABLE", "MAGIC SHOP TABLE", "LOOT SPACE DROP TABLE",
                          "MONSTER DROP TABLE", "CONSUMABLE TABLE", "GIFT TABLE"}));

    EXPECT_TRUE(logs[0] == logs[1]);
    EXPECT_EQ(test::file_difference(first / "GAME.PAC", second / "GAME.PAC"), "");
}

}  // namespace
