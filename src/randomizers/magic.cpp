// Offense, defense and field magic. Every spell found gets its price through
// the price rule (when prices are randomized) and a new potency: the stored
// one varied, or in the stat shuffle a fresh tier draw that is then varied.
// Potencies are stored in hundredths and logged as the game shows them.
#include "randomizers/magic.h"

#include <span>
#include <string_view>

#include "game/draws.h"
#include "game/record_fields.h"
#include "game/table_directory.h"
#include "run/change_log.h"
#include "run/run.h"

namespace {

// Potency tiers, in hundredths (a stored 150 is a potency of 1.5).
constexpr Tier OFFENSE_POTENCY[] = {{50, 125}, {50, 125}, {100, 250}, {100, 250}, {200, 500}, {200, 500}};
constexpr Tier DEFENSE_POTENCY[] = {{1, 10}, {1, 10}, {3, 30}, {3, 30}, {5, 50}, {1, 90}};
constexpr Tier FIELD_POTENCY[] = {{10, 50}, {10, 50}, {25, 100}, {25, 100}, {50, 200}, {50, 200}};

// The three tables share one record layout: id in group 2, name in group 5,
// price in group 7 and potency in group 8. The price lies 9 bytes plus the
// name and its fill behind the record's start, which is where group 7 starts.
constexpr int ID_GROUP = 2;
constexpr int NAME_GROUP = 5;
constexpr int PRICE_GROUP = 7;
constexpr int POTENCY_GROUP = 8;

struct MagicTable {
    std::string_view name;
    std::int64_t offset;
    std::string_view pattern;
    std::string_view rule;
    std::string_view title;
    std::string_view first_line;
    std::span<const Tier> tiers;
    double variance;
};

void randomize_spell(Run& run, const MagicTable& t, const TableScan& table, MatchGroups match) {
    const RunOptions& o = run.options;
    const Field id = read_field(table, match, ID_GROUP, Codec::u8);
    const std::string_view name = read_text(table, match, NAME_GROUP);
    Field price = read_field(table, match, PRICE_GROUP, Codec::i32);
    Field potency = read_field(table, match, POTENCY_GROUP, Codec::i16);

    price.value = price_rule(run.generator, price.old_value, o.magic.shuffle, o.prices);
    if (o.magic.shuffle) potency.value = tiered_draw(run.generator, t.tiers);
    potency.value = varied_value(run.generator, potency.value, t.variance, o.magic.multiplier);

    write_field(run.image, price, Codec::i32);
    write_field(run.image, potency, Codec::i16);

    // Stored in hundredths; logged as the game shows them.
    const double old_potency = static_cast<double>(potency.old_value) / 100.0;
    const double new_potency = static_cast<double>(potency.value) / 100.0;
    append_log(run, t.first_line, id.old_value, "\nName: ", name, "\nPrice: ", price, " G\nPotency: ",
               DecimalPair{old_potency, new_potency}, "\n\n");

    RecordChange& change = add_record(run.changes, id.old_value, name, 2);
    add_value(change, "Price", price);
    add_decimal(change, "Potency", old_potency, new_potency);
}

void randomize_table(Run& run, TableScans& scans, const MagicTable& t) {
    append_banner(run, t.rule, t.title);
    begin_table(run.changes, "Magic", t.name, run.wants_report);
    const TableScan& table = scanned_table(scans, run.image, t.offset, t.pattern);
    for (const MatchGroups match : table.records) randomize_spell(run, t, table, match);
}

}  // namespace

void randomize_magic(Run& run, TableScans& scans) {
    announce(run, "Randomizing Magic...");
    const MagicOptions& magic = run.options.magic;
    randomize_table(run, scans, {"Offense Magic", OFFENSE_MAGIC_TABLE, OFFENSE_MAGIC_PATTERN,
                          "     =========", "OFFENSE MAGIC TABLE", "Offensive Magic ID #",
                          OFFENSE_POTENCY, magic.offense_variance});
    randomize_table(run, scans, {"Defense Magic", DEFENSE_MAGIC_TABLE, DEFENSE_MAGIC_PATTERN,
                          "     =========", "DEFENSE MAGIC TABLE", "Defensive Magic ID #",
                          DEFENSE_POTENCY, magic.defense_variance});
    randomize_table(run, scans, {"Field Magic", FIELD_MAGIC_TABLE, FIELD_MAGIC_PATTERN,
                          "    =========", "FIELD MAGIC TABLE", "Field Magic ID #",
                          FIELD_POTENCY, magic.field_variance});
    announce(run, "Done.");
}
