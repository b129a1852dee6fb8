// Monsters: hit points, the four battle stats, and the experience and gold a
// monster gives. A record holds the monster's id and name, up to three zero
// bytes of fill, then HP, ATK, DEF, MAG, SPD, six other bytes, XP and gold,
// each a signed 16-bit number.
#include "randomizers/monsters.h"

#include <span>
#include <string_view>

#include "game/draws.h"
#include "game/record_fields.h"
#include "game/table_directory.h"
#include "run/change_log.h"
#include "run/run.h"

namespace {

constexpr Tier STAT_TIERS[] = {{1, 10}, {1, 10}, {10, 50}, {10, 50}, {50, 100}, {50, 300}};
constexpr Tier HP_TIERS[] = {{10, 100}, {10, 100}, {100, 1000}, {100, 1000}, {200, 2000}, {330, 3300}};
constexpr Tier XP_TIERS[] = {{0, 50}, {0, 50}, {50, 500}, {50, 500}, {500, 5000}, {500, 50000}};
constexpr Tier GOLD_TIERS[] = {{-50, 500},     {-50, 500},      {-500, 5000},
                               {-500, 5000},   {-1000, 10000}, {-1000, 10000}};

// One figure of a record with its tiers and its bounds after variation. A
// stat stored as 0 or below is kept exactly as stored and costs no draw; XP
// and gold are randomized whatever they hold.
struct Figure {
    Field field;
    std::span<const Tier> tiers;
    std::int64_t low;
    std::int64_t high;
    bool always;
    bool randomized() const { return always || field.old_value > 0; }
};

}  // namespace

void randomize_monsters(Run& run, TableScans& scans) {
    announce(run, "Randomizing Monsters...");
    append_banner(run, "       ==========", "MONSTER BASE STATS TABLE");
    begin_table(run.changes, "Monsters", "Monsters", run.wants_report);
    const RunOptions& o = run.options;
    const TableScan& table = scanned_table(scans, run.image, MONSTER_TABLE, MONSTER_PATTERN);
    for (const MatchGroups match : table.records) {
        const std::int64_t id = read_field(table, match, 2, Codec::u8).value;
        const std::string_view name = read_text(table, match, 5);
        // In the order of the draws: the four stats, HP, XP, gold.
        Figure figures[] = {
            {read_field(table, match, 8, Codec::i16), STAT_TIERS, 0, 999, false},        // ATK
            {read_field(table, match, 9, Codec::i16), STAT_TIERS, 0, 999, false},        // DEF
            {read_field(table, match, 10, Codec::i16), STAT_TIERS, 0, 999, false},       // MAG
            {read_field(table, match, 11, Codec::i16), STAT_TIERS, 0, 999, false},       // SPD
            {read_field(table, match, 7, Codec::i16), HP_TIERS, 1, 9999, false},         // HP
            {read_field(table, match, 13, Codec::i16), XP_TIERS, -30000, 30000, true},   // XP
            {read_field(table, match, 14, Codec::i16), GOLD_TIERS, -30000, 30000, true}, // gold
        };
        auto& [atk, def, mag, spd, hp, xp, gold] = figures;

        if (o.monsters.shuffle)
            for (Figure& f : figures)
                if (f.randomized()) f.field.value = tiered_draw(run.generator, f.tiers);
        for (Figure& f : figures)
            if (f.randomized())
                f.field.value = clamp(varied_value(run.generator, f.field.value,
                                                   o.monsters.variance, o.monsters.multiplier),
                                      f.low, f.high);

        // Written in record order, HP first.
        for (const Figure* f : {&hp, &atk, &def, &mag, &spd, &xp, &gold})
            write_field(run.image, f->field, Codec::i16);

        append_log(run, "Monster ID #", id, "\nName: ", name, "\nStats: ", atk.field, " ATK / ", def.field, " DEF / ",
                   mag.field, " MAG / ", spd.field, " SPD / ", hp.field, " HP\nExperience: ", xp.field, "\nGold: ",
                   gold.field, "\n\n");

        RecordChange& change = add_record(run.changes, id, name, 7);
        add_value(change, "ATK", atk.field);
        add_value(change, "DEF", def.field);
        add_value(change, "MAG", mag.field);
        add_value(change, "SPD", spd.field);
        add_value(change, "HP", hp.field);
        add_value(change, "Experience", xp.field);
        add_value(change, "Gold", gold.field);
    }
    announce(run, "Done.");
}
