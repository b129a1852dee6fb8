// Weapons, shields and accessories. Every item found gets its price through
// the price rule (when prices are randomized) and new ATK, DEF, MAG, SPD and
// HP: the stored stats varied, or in the stat shuffle fresh tier draws that
// are then varied. Every field is written back, changed or not, and every
// item gets a log entry with its old and new values.
#include "randomizers/equipment.h"

#include <span>
#include <string_view>

#include "game/draws.h"
#include "game/record_fields.h"
#include "game/table_directory.h"
#include "run/change_log.h"
#include "run/run.h"

namespace {

// Stat shuffle tiers. The wide last tier makes a strong item possible but
// rare; the negative lower ends let a side stat cost the wearer.
constexpr Tier MAIN_STAT[] = {{1, 10}, {1, 10}, {1, 50}, {1, 50}, {1, 100}, {1, 300}};
constexpr Tier OFF_STAT[] = {{-2, 10}, {-2, 10}, {-10, 50}, {-10, 50}, {-20, 100}, {-60, 300}};
constexpr Tier HP_STAT[] = {{0, 10}, {0, 10}, {0, 50}, {0, 50}, {0, 100}, {0, 300}};
constexpr Tier ACCESSORY_STAT[] = {{0, 10}, {0, 10}, {-2, 50}, {-2, 50}, {-5, 100}, {-15, 300}};

enum Stat { ATK, DEF, MAG, SPD, HP, STAT_COUNT };

struct EquipmentTable {
    std::string_view name;
    std::int64_t offset;
    std::string_view pattern;
    std::string_view rule;
    std::string_view title;
    std::string_view first_line;
    // The name sits in `name_group`, or in `other_name_group` when the first
    // took no part in the match (shields: "Demon Shield" or any other name).
    int name_group;
    int other_name_group;
    int price_group;
    int stat_groups[STAT_COUNT];  // ATK, DEF, MAG, SPD, HP
    std::span<const Tier> tiers[STAT_COUNT];
    double variance;
};

std::string_view record_name(const TableScan& table, MatchGroups match, const EquipmentTable& t) {
    const bool first = match[static_cast<std::size_t>(t.name_group)].matched;
    return read_text(table, match, first ? t.name_group : t.other_name_group);
}

void randomize_item(Run& run, const EquipmentTable& t, const TableScan& table, MatchGroups match) {
    const RunOptions& o = run.options;
    const Field id = read_field(table, match, 2, Codec::u8);
    const std::string_view name = record_name(table, match, t);
    Field price = read_field(table, match, t.price_group, Codec::i32);
    Field stats[STAT_COUNT];
    for (int s = 0; s < STAT_COUNT; ++s) stats[s] = read_field(table, match, t.stat_groups[s], Codec::i16);

    price.value = price_rule(run.generator, price.old_value, o.equipment.shuffle, o.prices);
    if (o.equipment.shuffle)
        for (int s = 0; s < STAT_COUNT; ++s) stats[s].value = tiered_draw(run.generator, t.tiers[s]);
    for (Field& stat : stats)
        stat.value = varied_value(run.generator, stat.value, t.variance, o.equipment.multiplier);

    write_field(run.image, price, Codec::i32);
    for (const Field& stat : stats) write_field(run.image, stat, Codec::i16);

    // The game shows HP in tens; the log follows the game, the record does not.
    const LogPair hp{stats[HP].old_value * 10, stats[HP].value * 10};
    append_log(run, t.first_line, id.old_value, "\nName: ", name, "\nPrice: ", price, " G\nStats: ", stats[ATK],
               " ATK / ", stats[DEF], " DEF / ", stats[MAG], " MAG / ", stats[SPD], " SPD / ", hp, " HP\n\n");

    RecordChange& change = add_record(run.changes, id.old_value, name, 6);
    add_value(change, "Price", price);
    add_value(change, "ATK", stats[ATK]);
    add_value(change, "DEF", stats[DEF]);
    add_value(change, "MAG", stats[MAG]);
    add_value(change, "SPD", stats[SPD]);
    add_value(change, "HP", hp.first, hp.second);
}

void randomize_table(Run& run, TableScans& scans, const EquipmentTable& t) {
    append_banner(run, t.rule, t.title);
    begin_table(run.changes, "Equipment", t.name, run.wants_report);
    const TableScan& table = scanned_table(scans, run.image, t.offset, t.pattern);
    for (const MatchGroups match : table.records) randomize_item(run, t, table, match);
}

}  // namespace

void randomize_equipment(Run& run, TableScans& scans) {
    announce(run, "Randomizing Equipment...");
    const RunOptions& o = run.options;

    const EquipmentTable weapons{.name = "Weapons", .offset = WEAPON_TABLE, .pattern = WEAPON_PATTERN,
                                 .rule = "  ========", .title = "WEAPON TABLE", .first_line = "Weapon ID #",
                                 .name_group = 5, .other_name_group = 5, .price_group = 8,
                                 .stat_groups = {9, 10, 11, 12, 13},
                                 .tiers = {MAIN_STAT, OFF_STAT, OFF_STAT, OFF_STAT, HP_STAT},
                                 .variance = o.equipment.weapon_variance};
    // Shields store DEF before ATK; DEF is their main stat.
    const EquipmentTable shields{.name = "Shields", .offset = SHIELD_TABLE, .pattern = SHIELD_PATTERN,
                                 .rule = "  ========", .title = "SHIELD TABLE", .first_line = "Shield ID #",
                                 .name_group = 6, .other_name_group = 7, .price_group = 10,
                                 .stat_groups = {12, 11, 13, 14, 15},
                                 .tiers = {OFF_STAT, MAIN_STAT, OFF_STAT, OFF_STAT, HP_STAT},
                                 .variance = o.equipment.shield_variance};
    const EquipmentTable accessories{.name = "Accessories", .offset = ACCESSORY_TABLE,
                                     .pattern = ACCESSORY_PATTERN, .rule = "   ========", .title = "ACCESSORY TABLE",
                                     .first_line = "Accessory ID #",
                                     .name_group = 5, .other_name_group = 5, .price_group = 8,
                                     .stat_groups = {9, 10, 11, 12, 13},
                                     .tiers = {ACCESSORY_STAT, ACCESSORY_STAT, ACCESSORY_STAT, ACCESSORY_STAT,
                                               ACCESSORY_STAT},
                                     .variance = o.equipment.accessory_variance};

    randomize_table(run, scans, weapons);
    randomize_table(run, scans, shields);
    randomize_table(run, scans, accessories);
    announce(run, "Done.");
}
