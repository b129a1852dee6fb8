// The class randomizer: end-to-end runs of the real binary on hand-placed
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
#include "game/record_fields.h"
#include "game/table_directory.h"
#include "randomizers/classes.h"
#include "run/run.h"
#include "test_support.h"

namespace {

void put_u16(Bytes& bytes, std::int64_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

Bytes head(std::uint8_t tag, std::uint8_t tid, std::uint8_t gid) { return {tag, 0, 0, 0, tid, gid}; }

Bytes base_record(std::uint8_t tid, std::uint8_t gid, std::vector<std::int64_t> stats) {
    Bytes record = head('@', tid, gid);
    for (std::int64_t stat : stats) put_u16(record, stat);
    put_u16(record, 0x1234);  // matched only
    return record;
}

Bytes levelup_record(std::uint8_t tid, std::uint8_t gid, std::vector<std::int64_t> gains) {
    Bytes record = head(';', tid, gid);
    for (std::int64_t gain : gains) put_u16(record, gain);
    record.resize(record.size() + 12, 0x11);  // matched only
    return record;
}

Bytes salary_record(std::uint8_t tag, std::uint8_t tid, std::uint8_t gid, std::int64_t salary,
                    std::int64_t small, std::int64_t big) {
    Bytes record = head(tag, tid, gid);
    put_u16(record, 5);  // matched only
    put_u16(record, salary);
    put_u16(record, 0);
    put_u16(record, small);
    put_u16(record, big);
    return record;
}

Bytes capacity_record(std::uint8_t tid, std::uint8_t gid, std::uint8_t items, std::uint8_t magic) {
    Bytes record = head('D', tid, gid);
    record.push_back(items);
    record.push_back(magic);
    return record;
}

struct ClassTables {
    std::vector<Bytes> base, levelup, salary, capacity;
};

Bytes joined(const std::vector<Bytes>& records) {
    Bytes bytes;
    for (const Bytes& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

// The records sit at the start of their windows. Sixteen zero bytes are a
// salary record of their own (any tag byte, zero ids, zero values), so the rest
// of the salary window is filled with 0xEE, which no salary record can start.
void write_archive(const std::filesystem::path& path, const ClassTables& t) {
    Bytes salaries = joined(t.salary);
    salaries.resize(static_cast<std::size_t>(table_window_length(CLASS_SALARY_TABLE)), 0xEE);
    archive_maker::write_sparse_archive(path.string(), ARCHIVE_END_OF_TABLES,
                                        {{CLASS_BASE_STATS_TABLE, joined(t.base)},
                                         {CLASS_LEVELUP_TABLE, joined(t.levelup)},
                                         {CLASS_SALARY_TABLE, salaries},
                                         {CLASS_CAPACITY_TABLE, joined(t.capacity)}});
}

// The archive after the run must be the same file holding `after`: a stray
// write anywhere shows.
std::string archive_differs_from(const test::TempDir& dir, const ClassTables& after) {
    test::TempDir expected;
    write_archive(expected / "GAME.PAC", after);
    return test::file_difference(dir / "GAME.PAC", expected / "GAME.PAC");
}

const std::string BANNERS[] = {
    "      ==========\nCLASS BASE STATS TABLE\n      ==========\n\n",
    "        ==========\nCLASS LEVEL-UP BONUS TABLE\n        ==========\n\n",
    "     ========\nCLASS SALARY TABLE\n     ========\n\n",
    "      ========\nCLASS CAPACITY TABLE\n      ========\n\n",
};

// The class entries: everything from the first class banner to the end of the
// log (classes are the only area on in these runs).
std::string class_entries(const test::TempDir& dir, const std::string& seed) {
    const std::string log = test::read_log(dir / ("VelmoraWii_" + seed + ".txt"));
    const auto at = log.find(BANNERS[0]);
    return at == std::string::npos ? "(no class banner in the log)\n" + log : log.substr(at);
}

test::Answers class_answers(const std::string& shuffle, const std::string& multiplier,
                            const std::string& seed) {
    test::Answers a;
    a.classes = "1";
    a.class_shuffle = shuffle;
    a.class_multiplier = multiplier;
    a.seed = seed;
    return a;
}

// One record in each table; two salary records whose tag bytes are 0x0A and
// 0xFF, both found like any other.
const ClassTables ONE_OF_EACH = {
    {base_record(3, 1, {12, 9, 30, 7})},
    {levelup_record(10, 0, {2, 3, 1, 4, 3})},
    {salary_record(0x0A, 0, 0, 120, 200, 320), salary_record(0xFF, 5, 1, 300, 400, 700)},
    {capacity_record(2, 0, 8, 6)},
};

TEST(ClassesTest, VariesEveryTableWithTheShuffleOff) {
    test::TempDir dir;
    write_archive(dir / "GAME.PAC", ONE_OF_EACH);
    test::Answers a = class_answers("0", "1.5", "velmora");
    a.base_variance = "0.5";
    a.levelup_variance = "0.25";
    a.salary_variance = "0.75";
    a.capacity_variance = "1.0";
    const auto result = test::run_tool(dir.path, test::answer_script(a));
    ASSERT_EQ(result.exit_code, 1);  // input ends at the next pass
    ASSERT_EQ(result.err, "error: end of input\n");
    EXPECT_NE(result.out.find("Randomizing Classes...\nDone.\n"), std::string::npos);

    // Seed "velmora" draws r = -57, 84, -47, 51 | -78, 64, -40, 7, -91 | -28, 72, 26,
    // -41, -17, 56 | -80, -74.
    // Base (s 0.5, m 1.5): 12 * 0.715 * 1.5 = 12.87 -> 12; 9 * 1.42 * 1.5 = 19.17 -> 19;
    // 30 * 0.765 * 1.5 = 34.425 -> 34; 7 * 1.255 * 1.5 = 13.18 -> 13.
    // Level-up (s 0.25): 2 * 0.805 * 1.5 -> 2; 3 * 1.16 * 1.5 -> 5; 1 * 0.9 * 1.5 -> 1;
    // 4 * 1.0175 * 1.5 -> 6; HP 3 * 0.7725 * 1.5 = 3.48 -> 3, logged as 30.
    // Salary (s 0.75): 120 * 0.79 * 1.5 -> 142; 200 * 1.54 * 1.5 -> 462; 320 * 1.195 * 1.5
    // -> 573, not above 462 * 1.5 = 693, so raised to 693. Then 300 * 0.6925 * 1.5 -> 311;
    // 400 * 0.8725 * 1.5 -> 523; 700 * 1.42 * 1.5 -> 1491, above 784, kept.
    // Capacity (s 1.0, no multiplier): 8 * 0.2 -> 1, held at 6; 6 * 0.26 -> 1, held at 4.
    EXPECT_EQ(class_entries(dir, "velmora"),
              BANNERS[0] +
                  "Class ID #3\nGender ID #1\n"
                  "Stats: [12, 12] ATK / [9, 19] DEF / [30, 34] MAG / [7, 13] SPD\n\n" +
                  BANNERS[1] +
                  "Class ID #10\nGender ID #0\n"
                  "Stats: [2, 2] ATK / [3, 5] DEF / [1, 1] MAG / [4, 6] SPD / [30, 30] HP\n\n" +
                  BANNERS[2] +
                  "Class ID #0\nGender ID #0\nSalary: [120, 142] G\n"
                  "Potential Salary Bonuses: [200, 462] G, [320, 693] G\n\n"
                  "Class ID #5\nGender ID #1\nSalary: [300, 311] G\n"
                  "Potential Salary Bonuses: [400, 523] G, [700, 1491] G\n\n" +
                  BANNERS[3] +
                  "Class ID #2\nGender ID #0\n"
                  "Consumable Item Capacity: [8, 6]\nField Magic Capacity: [6, 4]\n\n");
    EXPECT_EQ(archive_differs_from(dir, {{base_record(3, 1, {12, 19, 34, 13})},
                              {levelup_record(10, 0, {2, 5, 1, 6, 3})},
                              {salary_record(0x0A, 0, 0, 142, 462, 693),
                               salary_record(0xFF, 5, 1, 311, 523, 1491)},
                                         {capacity_record(2, 0, 6, 4)}}),
              "");
}

TEST(ClassesTest, DrawsEveryValueAfreshWithTheShuffleOn) {
    test::TempDir dir;
    write_archive(dir / "GAME.PAC", ONE_OF_EACH);
    test::Answers a = class_answers("1", "1.5", "velmora");
    a.base_variance = "0.5";
    a.levelup_variance = "0.25";
    a.salary_variance = "0.75";
    a.capacity_variance = "1.0";
    const auto result = test::run_tool(dir.path, test::answer_script(a));
    ASSERT_EQ(result.err, "error: end of input\n");

    // Seed "velmora", each stat's six tier draws and pick first, then the variances.
    // Base: tiered ATK, DEF, MAG, SPD = 1, 2, 1, 3; r = -66, -75, -15, 85 (s 0.5, m 1.5):
    // 1 * 0.67 * 1.5 -> 1; 2 * 0.625 * 1.5 -> 1; 1 * 0.925 * 1.5 -> 1; 3 * 1.425 * 1.5 -> 6.
    // Level-up: tiered 1, 2, 8, 3, 3; r = 84, 79, 44, 5, 94 (s 0.25): 1 -> 1; 2 -> 3;
    // 8 * 1.11 * 1.5 = 13.3 -> 13; 3 -> 4; HP 3 * 1.235 * 1.5 = 5.6 -> 5, logged [30, 50].
    // Salary: tiered 110, 360, 50; r = -16, 41, -1 -> 145, 706, 74; 74 is raised to
    // 706 * 1.5 = 1059. Then 70, 100, 130; r = -11, 90, 20 -> 96, 251, 224, raised to 376.
    // Capacity: draws 5 and 2 give 10 and 4; r = 59, -27: 10 * 1.59 -> 15, held at 12;
    // 4 * 0.73 -> 2, held at 4.
    EXPECT_EQ(class_entries(dir, "velmora"),
              BANNERS[0] +
                  "Class ID #3\nGender ID #1\n"
                  "Stats: [12, 1] ATK / [9, 1] DEF / [30, 1] MAG / [7, 6] SPD\n\n" +
                  BANNERS[1] +
                  "Class ID #10\nGender ID #0\n"
                  "Stats: [2, 1] ATK / [3, 3] DEF / [1, 13] MAG / [4, 4] SPD / [30, 50] HP\n\n" +
                  BANNERS[2] +
                  "Class ID #0\nGender ID #0\nSalary: [120, 145] G\n"
                  "Potential Salary Bonuses: [200, 706] G, [320, 1059] G\n\n"
                  "Class ID #5\nGender ID #1\nSalary: [300, 96] G\n"
                  "Potential Salary Bonuses: [400, 251] G, [700, 376] G\n\n" +
                  BANNERS[3] +
                  "Class ID #2\nGender ID #0\n"
                  "Consumable Item Capacity: [8, 12]\nField Magic Capacity: [6, 4]\n\n");
    EXPECT_EQ(archive_differs_from(dir, {{base_record(3, 1, {1, 1, 1, 6})},
                              {levelup_record(10, 0, {1, 3, 13, 4, 5})},
                              {salary_record(0x0A, 0, 0, 145, 706, 1059),
                               salary_record(0xFF, 5, 1, 96, 251, 376)},
                                         {capacity_record(2, 0, 12, 4)}}),
              "");
}

// With variance 0.0 and multiplier 1.0 the variation leaves every value as it
// is, so what is left to see are the big-bonus raise and the capacity bounds.
TEST(ClassesTest, WithoutVariationOnlyTheBigBonusRaiseAndCapacityBoundsChangeValues) {
    struct Salary {
        std::int64_t small, big, written_big;
    };
    const Salary salaries[] = {
        {200, 250, 300},  // not above 300: raised
        {201, 300, 301},  // 201 * 1.5 = 301.5 truncates to 301
        {200, 301, 301},  // above 300: kept
        {200, 300, 300},  // equal: stays 300
        {0, 0, 0},
    };
    struct Capacity {
        std::uint8_t items, magic, written_items, written_magic;
    };
    const Capacity capacities[] = {{4, 4, 6, 4}, {5, 12, 6, 12}, {12, 5, 12, 5}};

    ClassTables before{{base_record(0, 0, {5, 0, 65535, 1})},
                       {levelup_record(1, 1, {0, 1, 2, 3, 4})}, {}, {}};
    ClassTables after{before.base, before.levelup, {}, {}};
    std::string salary_log, capacity_log;
    std::uint8_t tid = 0;
    for (const Salary& s : salaries) {
        before.salary.push_back(salary_record(0x2E, tid, 0, 100, s.small, s.big));
        after.salary.push_back(salary_record(0x2E, tid, 0, 100, s.small, s.written_big));
        salary_log += "Class ID #" + std::to_string(tid) + "\nGender ID #0\nSalary: [100, 100] G\n" +
                      "Potential Salary Bonuses: [" + std::to_string(s.small) + ", " +
                      std::to_string(s.small) + "] G, [" + std::to_string(s.big) + ", " +
                      std::to_string(s.written_big) + "] G\n\n";
        ++tid;
    }
    for (const Capacity& c : capacities) {
        before.capacity.push_back(capacity_record(tid, 1, c.items, c.magic));
        after.capacity.push_back(capacity_record(tid, 1, c.written_items, c.written_magic));
        capacity_log += "Class ID #" + std::to_string(tid) + "\nGender ID #1\n" +
                        "Consumable Item Capacity: [" + std::to_string(c.items) + ", " +
                        std::to_string(c.written_items) + "]\nField Magic Capacity: [" +
                        std::to_string(c.magic) + ", " + std::to_string(c.written_magic) +
                        "]\n\n";
        ++tid;
    }

    test::TempDir dir;
    write_archive(dir / "GAME.PAC", before);
    const auto result = test::run_tool(dir.path, test::answer_script(class_answers("0", "1", "calm")));
    ASSERT_EQ(result.err, "error: end of input\n");
    EXPECT_EQ(class_entries(dir, "calm"),
              BANNERS[0] +
                  "Class ID #0\nGender ID #0\n"
                  "Stats: [5, 5] ATK / [0, 0] DEF / [65535, 65535] MAG / [1, 1] SPD\n\n" +
                  BANNERS[1] +
                  "Class ID #1\nGender ID #1\n"
                  "Stats: [0, 0] ATK / [1, 1] DEF / [2, 2] MAG / [3, 3] SPD / [40, 40] HP\n\n" +
                  BANNERS[2] + salary_log + BANNERS[3] + capacity_log);
    EXPECT_EQ(archive_differs_from(dir, after), "");
}

TEST(ClassesTest, EmptyWindowsLeaveOnlyTheirBanners) {
    test::TempDir dir;
    write_archive(dir / "GAME.PAC", {});
    const auto result = test::run_tool(dir.path, test::answer_script(class_answers("1", "2", "none")));
    // The only area on found nothing: the archive may not be the game's.
    ASSERT_EQ(result.err,
              "warning: none of the game's tables were found in GAME.PAC; is it the game's archive?\n"
              "error: end of input\n");
    EXPECT_EQ(class_entries(dir, "none"), BANNERS[0] + BANNERS[1] + BANNERS[2] + BANNERS[3]);
    EXPECT_EQ(archive_differs_from(dir, {}), "");
}

TEST(ClassesTest, AValueBeyondSixteenBitsEndsTheProgramAndTouchesNothing) {
    test::TempDir dir;
    // 40000 * 1.0 * 3.0 = 120000 does not fit the u16 ATK field.
    const ClassTables tables{{base_record(0, 0, {40000, 1, 1, 1})}, {}, {}, {}};
    write_archive(dir / "GAME.PAC", tables);
    const auto result = test::run_tool(dir.path, test::answer_script(class_answers("0", "3", "big")));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err.rfind("error: ", 0), 0U) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_NE(result.err.find("120000"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("Writing to GAME.PAC"), std::string::npos);
    EXPECT_EQ(archive_differs_from(dir, tables), "");
    EXPECT_EQ(test::folder_entries(dir.path), std::vector<std::string>{"GAME.PAC"});
}

// In-process runs over a temporary archive, with the options set directly.
struct InProcess {
    test::TempDir dir;
    std::string progress;
    Run run;
    TableScans scans;
    InProcess(const ClassTables& tables, const std::string& seed, bool shuffle)
        : run{(write_archive(dir / "GAME.PAC", tables), load_game_image((dir / "GAME.PAC").string())),
              {}, seeded_generator(seed), {},
              [this](std::string_view line) { progress.append(line).append("\n"); }, {}, {}} {
        run.options.save_log = true;
        run.options.classes.enabled = true;
        run.options.classes.shuffle = shuffle;
        run.options.classes.multiplier = 1.0;
    }
};

using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The draws of one tiered draw: each tier, then the pick among six values.
Ranges tiered(Ranges tiers) {
    tiers.emplace_back(0, static_cast<std::int64_t>(tiers.size()) - 1);
    return tiers;
}

Ranges repeated(const Ranges& ranges, int times) {
    Ranges all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), ranges.begin(), ranges.end());
    return all;
}

Ranges operator+(Ranges a, const Ranges& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ClassesTest, EachRecordMakesExactlyItsListedDraws) {
    const Ranges variance = {{-100, 100}};
    const Ranges base = tiered({{1, 3}, {1, 3}, {2, 5}, {2, 5}, {4, 8}, {1, 15}});
    const Ranges levelup = tiered({{0, 3}, {0, 3}, {2, 5}, {2, 5}, {4, 7}, {1, 10}});
    const Ranges salary = tiered({{1, 5}, {1, 5}, {5, 10}, {5, 10}, {10, 50}, {10, 50}}) +
                          tiered({{5, 15}, {5, 15}, {10, 50}, {10, 50}, {50, 100}, {5, 200}}) +
                          tiered({{5, 25}, {5, 25}, {10, 100}, {10, 100}, {50, 250}, {5, 500}});
    struct Case {
        const char* name;
        ClassTables tables;
        bool shuffle;
        Ranges draws;  // 4, 5, 3, 2 per record with the shuffle off; 32, 40, 24, 4 with it on
    };
    const Case cases[] = {
        {"off", ONE_OF_EACH, false,
         repeated(variance, 4) + repeated(variance, 5) + repeated(variance, 6) + repeated(variance, 2)},
        {"on", ONE_OF_EACH, true,
         repeated(base, 4) + repeated(variance, 4) + repeated(levelup, 5) + repeated(variance, 5) +
             salary + repeated(variance, 3) + salary + repeated(variance, 3) +
             Ranges{{3, 6}, {2, 6}} + repeated(variance, 2)},
        {"no records", {}, true, {}},
    };
    for (const Case& c : cases) {
        InProcess p(c.tables, "count", c.shuffle);
        randomize_classes(p.run, p.scans);
        Generator reference = seeded_generator("count");
        for (const auto& [low, high] : c.draws) draw(reference, low, high);
        EXPECT_TRUE(p.run.generator.engine == reference.engine) << c.name;
        EXPECT_EQ(p.progress, "Randomizing Classes...\nDone.\n") << c.name;
    }
}

// The clamped variances never make a negative factor; set directly to 2.0 they
// do, and a stat or gain that would go below 0 is written as 0.
TEST(ClassesTest, BaseStatsAndLevelUpGainsNeverGoBelowZero) {
    InProcess p({{base_record(0, 0, {10, 10, 10, 10})},
                 {levelup_record(0, 0, {10, 10, 10, 10, 10})}, {}, {}},
                "floor1", false);
    p.run.options.classes.base_variance = 2.0;
    p.run.options.classes.levelup_variance = 2.0;
    randomize_classes(p.run, p.scans);
    // Seed "floor1" draws r = 52, -63, 93, -62 | 83, -92, -25, -3, -94; with s = 2.0 the
    // factors are 2.04, -0.26, 2.86, -0.24 | 2.66, -0.84, 0.5, 0.94, -0.88, so 10 gives
    // 20, -2, 28, -2 | 26, -8, 5, 9, -8, and each negative result is written as 0.
    EXPECT_NE(p.run.log.find("Stats: [10, 20] ATK / [10, 0] DEF / [10, 28] MAG / "
                                    "[10, 0] SPD\n"),
              std::string::npos)
        << p.run.log;
    EXPECT_NE(p.run.log.find("Stats: [10, 26] ATK / [10, 0] DEF / [10, 5] MAG / "
                                    "[10, 9] SPD / [100, 0] HP\n"),
              std::string::npos)
        << p.run.log;
    EXPECT_EQ(read_bytes(p.run.image, CLASS_BASE_STATS_TABLE + 6, 8),
              (Bytes{20, 0, 0, 0, 28, 0, 0, 0}));
    EXPECT_EQ(read_bytes(p.run.image, CLASS_LEVELUP_TABLE + 6, 10),
              (Bytes{26, 0, 0, 0, 5, 0, 9, 0, 0, 0}));
}

}  // namespace
