// Player classes: eleven classes, each with one record per gender, in four
// tables: base stats, stat gains per level, salary with its two bonuses, and
// the two inventory capacities. Every record opens with a tag byte, three zero
// bytes, the class id and the gender id; the ids are logged, never written.
#include "randomizers/classes.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/draws.h"
#include "game/record_fields.h"
#include "game/table_directory.h"
#include "run/change_log.h"
#include "run/run.h"

namespace {

// Drawn afresh when the class stats are seriously randomized.
constexpr Tier BASE_STAT_TIERS[] = {{1, 3}, {1, 3}, {2, 5}, {2, 5}, {4, 8}, {1, 15}};
constexpr Tier LEVELUP_TIERS[] = {{0, 3}, {0, 3}, {2, 5}, {2, 5}, {4, 7}, {1, 10}};
// Salary and bonuses: each drawn value times 10, so whole tens of G.
constexpr Tier SALARY_TIERS[] = {{1, 5}, {1, 5}, {5, 10}, {5, 10}, {10, 50}, {10, 50}};
constexpr Tier SMALL_BONUS_TIERS[] = {{5, 15}, {5, 15}, {10, 50}, {10, 50}, {50, 100}, {5, 200}};
constexpr Tier BIG_BONUS_TIERS[] = {{5, 25}, {5, 25}, {10, 100}, {10, 100}, {50, 250}, {5, 500}};

// Bounds of the written capacities: a class carries 6 to 12 consumable items
// and holds 4 to 12 field spells.
constexpr std::int64_t ITEM_CAPACITY_LOW = 6;
constexpr std::int64_t MAGIC_CAPACITY_LOW = 4;
constexpr std::int64_t CAPACITY_HIGH = 12;

std::int64_t class_id(const TableScan& table, MatchGroups match) {
    return read_field(table, match, 2, Codec::u8).value;
}

std::int64_t gender_id(const TableScan& table, MatchGroups match) {
    return read_field(table, match, 3, Codec::u8).value;
}

// The entry's first lines: the class id and the gender id.
void log_ids(Run& run, const TableScan& table, MatchGroups match) {
    append_log(run, "Class ID #", class_id(table, match), "\nGender ID #", gender_id(table, match), '\n');
}

// A record of the report: class and gender id, as "class/gender".
RecordChange& add_class_record(Run& run, const TableScan& table, MatchGroups match, std::size_t value_count) {
    if (!run.changes.back().keeps_records) return add_record(run.changes, std::string_view(), {}, value_count);
    std::string id = render_int(class_id(table, match));
    id += '/';
    append_int(id, gender_id(table, match));
    return add_record(run.changes, id, {}, value_count);
}

void add_stats(RecordChange& change, std::span<const Field> stats) {
    const char* labels[] = {"ATK", "DEF", "MAG", "SPD"};
    for (std::size_t i = 0; i < 4; ++i) add_value(change, labels[i], stats[i]);
}

// Base stats and level-up gains share one shape: all shuffles first, then the
// variation of each value, floored at 0.
void randomize_stats(Run& run, std::span<Field> stats, std::span<const Tier> tiers,
                     double strength) {
    const RunOptions& o = run.options;
    if (o.classes.shuffle)
        for (Field& stat : stats) stat.value = tiered_draw(run.generator, tiers);
    for (Field& stat : stats)
        stat.value = std::max<std::int64_t>(
            0, varied_value(run.generator, stat.value, strength, o.classes.multiplier));
}

void write_all(Run& run, std::span<const Field> fields, Codec codec) {
    for (const Field& field : fields) write_field(run.image, field, codec);
}

void randomize_base_stats(Run& run, TableScans& scans) {
    append_banner(run, "      ==========", "CLASS BASE STATS TABLE");
    begin_table(run.changes, "Classes", "Class Base Stats", run.wants_report);
    const TableScan& table = scanned_table(scans, run.image, CLASS_BASE_STATS_TABLE, CLASS_BASE_PATTERN);
    for (const MatchGroups match : table.records) {
        Field stats[] = {read_field(table, match, 4, Codec::u16),   // ATK
                         read_field(table, match, 5, Codec::u16),   // DEF
                         read_field(table, match, 6, Codec::u16),   // MAG
                         read_field(table, match, 7, Codec::u16)};  // SPD
        randomize_stats(run, stats, BASE_STAT_TIERS, run.options.classes.base_variance);
        write_all(run, stats, Codec::u16);
        log_ids(run, table, match);
        append_log(run, "Stats: ", stats[0], " ATK / ", stats[1], " DEF / ", stats[2], " MAG / ", stats[3],
                   " SPD\n\n");
        add_stats(add_class_record(run, table, match, 4), stats);
    }
}

void randomize_levelup_bonuses(Run& run, TableScans& scans) {
    append_banner(run, "        ==========", "CLASS LEVEL-UP BONUS TABLE");
    begin_table(run.changes, "Classes", "Class Level-Up Bonuses", run.wants_report);
    const TableScan& table = scanned_table(scans, run.image, CLASS_LEVELUP_TABLE, CLASS_LEVELUP_PATTERN);
    for (const MatchGroups match : table.records) {
        Field gains[] = {read_field(table, match, 4, Codec::u16),   // ATK
                         read_field(table, match, 5, Codec::u16),   // DEF
                         read_field(table, match, 6, Codec::u16),   // MAG
                         read_field(table, match, 7, Codec::u16),   // SPD
                         read_field(table, match, 8, Codec::u16)};  // HP, in tens
        randomize_stats(run, gains, LEVELUP_TIERS, run.options.classes.levelup_variance);
        write_all(run, gains, Codec::u16);
        const LogPair hp{gains[4].old_value * 10, gains[4].value * 10};
        log_ids(run, table, match);
        append_log(run, "Stats: ", gains[0], " ATK / ", gains[1], " DEF / ", gains[2], " MAG / ", gains[3],
                   " SPD / ", hp, " HP\n\n");
        RecordChange& change = add_class_record(run, table, match, 5);
        add_stats(change, gains);
        add_value(change, "HP", hp.first, hp.second);
    }
}

// The salary record's tag byte is any byte at all, so the pattern opens with '.'.
void randomize_salaries(Run& run, TableScans& scans) {
    append_banner(run, "     ========", "CLASS SALARY TABLE");
    begin_table(run.changes, "Classes", "Class Salaries", run.wants_report);
    const TableScan& table = scanned_table(scans, run.image, CLASS_SALARY_TABLE, CLASS_SALARY_PATTERN);
    for (const MatchGroups match : table.records) {
        Field salary = read_field(table, match, 5, Codec::u16);
        Field small = read_field(table, match, 6, Codec::u16);
        Field big = read_field(table, match, 7, Codec::u16);
        const RunOptions& o = run.options;
        if (o.classes.shuffle) {
            salary.value = tiered_draw(run.generator, SALARY_TIERS, 10);
            small.value = tiered_draw(run.generator, SMALL_BONUS_TIERS, 10);
            big.value = tiered_draw(run.generator, BIG_BONUS_TIERS, 10);
        }
        for (Field* field : {&salary, &small, &big})
            field->value = varied_value(run.generator, field->value, o.classes.salary_variance,
                                        o.classes.multiplier);
        // The big bonus must stay worth more than the small one: at least half again.
        const std::int64_t least_big =
            truncate_toward_zero(static_cast<double>(small.value) * 1.5);
        if (big.value <= least_big) big.value = least_big;
        for (const Field* field : {&salary, &small, &big})
            write_field(run.image, *field, Codec::u16);
        log_ids(run, table, match);
        append_log(run, "Salary: ", salary, " G\nPotential Salary Bonuses: ", small, " G, ", big, " G\n\n");
        RecordChange& change = add_class_record(run, table, match, 3);
        add_value(change, "Salary", salary);
        add_value(change, "Small Bonus", small);
        add_value(change, "Big Bonus", big);
    }
}

// Capacities take no multiplier: the varied value is only held to its bounds.
void randomize_capacities(Run& run, TableScans& scans) {
    append_banner(run, "      ========", "CLASS CAPACITY TABLE");
    begin_table(run.changes, "Classes", "Class Capacities", run.wants_report);
    const TableScan& table = scanned_table(scans, run.image, CLASS_CAPACITY_TABLE, CLASS_CAPACITY_PATTERN);
    for (const MatchGroups match : table.records) {
        Field items = read_field(table, match, 4, Codec::u8);
        Field magic = read_field(table, match, 5, Codec::u8);
        const RunOptions& o = run.options;
        if (o.classes.shuffle) {
            items.value = draw_times(run.generator, 3, 6, 2);
            magic.value = draw_times(run.generator, 2, 6, 2);
        }
        items.value = clamp(varied_value(run.generator, items.value, o.classes.capacity_variance,
                                         std::nullopt),
                            ITEM_CAPACITY_LOW, CAPACITY_HIGH);
        magic.value = clamp(varied_value(run.generator, magic.value, o.classes.capacity_variance,
                                         std::nullopt),
                            MAGIC_CAPACITY_LOW, CAPACITY_HIGH);
        write_field(run.image, items, Codec::u8);
        write_field(run.image, magic, Codec::u8);
        log_ids(run, table, match);
        append_log(run, "Consumable Item Capacity: ", items, "\nField Magic Capacity: ", magic, "\n\n");
        RecordChange& change = add_class_record(run, table, match, 2);
        add_value(change, "Items", items);
        add_value(change, "Field Magic", magic);
    }
}

}  // namespace

void randomize_classes(Run& run, TableScans& scans) {
    announce(run, "Randomizing Classes...");
    randomize_base_stats(run, scans);
    randomize_levelup_bonuses(run, scans);
    randomize_salaries(run, scans);
    randomize_capacities(run, scans);
    announce(run, "Done.");
}
