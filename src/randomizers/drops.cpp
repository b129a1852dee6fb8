// Loot spaces and monster drops. Both tables store items as item pairs, the
// item id followed by its item table number; every pair gets a new id of its
// table, and every monster gets new drop chances for its two drops.
#include "randomizers/drops.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "game/codecs.h"
#include "game/draws.h"
#include "game/record_fields.h"
#include "game/table_directory.h"
#include "randomizers/item_tables.h"
#include "run/change_log.h"
#include "run/run.h"

namespace {

// Under exploits a loot space item may come from any table but 4; the
// repeated entries weigh the pick, and their order fixes what it returns.
constexpr std::int64_t LOOT_TABLES[] = {1,   1,   2,   2,   3,   3,   5,   5,   5,   5,   6,
                                        6,   7,   7,   8,   8,   8,   8,   128, 128, 128, 128,
                                        129, 129, 129, 129, 130, 130, 130, 130, 131, 132, 132,
                                        133, 133, 134, 134, 135, 135, 135, 135};

// Item 55 of table 5 in a monster drop is never replaced, and always drops.
constexpr std::int64_t SPECIAL_ID = 55;
constexpr std::int64_t SPECIAL_TABLE = 5;

bool is_item_table(std::int64_t table) {
    return (table >= 1 && table <= 8) || (table >= 128 && table <= 135);
}

void log_item_change(Run& run, std::int64_t old_id, std::int64_t old_table, std::int64_t id, std::int64_t table) {
    append_log(run, "Loot ID Change: ", LogPair{old_id, old_table}, " -> ", LogPair{id, table}, '\n');
}

std::string item_name(const GameNames& names, std::int64_t id, std::int64_t table) {
    const std::optional<NamedKind> kind = item_table_kind(table);
    return kind ? name_of(names, *kind, id) : std::string();
}

// Item `number` of a record in the report: its id, and the table it belongs
// to, each with its name.
void add_item(RecordChange& change, const GameNames& names, std::size_t number, std::int64_t old_id,
              std::int64_t old_table, std::int64_t id, std::int64_t table) {
    if (!change.keeps_values) {  // no labels or names to make
        add_value(change, {}, old_id, id);
        add_value(change, {}, old_table, table);
        return;
    }
    std::string label = "Item ";
    append_int(label, static_cast<std::int64_t>(number));
    add_value(change, label, old_id, id);
    name_last_value(change, item_name(names, old_id, old_table), item_name(names, id, table));
    label += " Table";
    add_value(change, label, old_table, table);
    name_last_value(change, item_table_title(old_table), item_table_title(table));
}

void write_pair(Run& run, std::int64_t at, std::int64_t first, std::int64_t second) {
    const FieldBytes bytes = encode_u8_pair(first, second);
    write_bytes(run.image, at, bytes.bytes.data(), bytes.size);
}

// Group 3 of a loot space: one item pair after another, up to the first two
// bytes that do not form one.
void randomize_loot_space(Run& run, const TableScan& table, MatchGroups match, int space) {
    const auto pairs = group_bytes(match, table.window, 3);
    const std::int64_t at = table.offset + match[3].start;
    RecordChange& change = add_record(run.changes, space, {}, pairs.size());
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
        const std::int64_t old_id = pairs[k];
        const std::int64_t old_table = pairs[k + 1];
        const std::int64_t item_table =
            run.options.exploits ? pick(run.generator, std::span<const std::int64_t>(LOOT_TABLES))
                                  : old_table;
        const std::int64_t id = random_item(run.generator, item_table);
        write_pair(run, at + static_cast<std::int64_t>(k), id, item_table);
        log_item_change(run, old_id, old_table, id, item_table);
        add_item(change, run.names, k / 2 + 1, old_id, old_table, id, item_table);
    }
    append_log(run, '\n');
}

void randomize_monster_drop(Run& run, const TableScan& table, MatchGroups match) {
    const std::int64_t monster = read_field(table, match, 2, Codec::u8).old_value;
    append_log(run, "Monster ID #", monster, '\n');
    RecordChange& change =
        add_record(run.changes, monster, name_of(run.names, NamedKind::monster, monster), 6);

    const auto chances = group_bytes(match, table.window, 3);
    const std::array<std::int64_t, 2> old_chances{chances[0], chances[1]};
    // Both chances are drawn, even for a drop that stays at 0.
    std::array<std::int64_t, 2> new_chances{};
    new_chances[0] = draw_times(run.generator, 0, 20, 5);
    new_chances[1] = draw_times(run.generator, 0, 20, 5);
    for (std::size_t s = 0; s < 2; ++s)
        if (old_chances[s] == 0) new_chances[s] = 0;

    const auto items = group_bytes(match, table.window, 4);
    const std::int64_t items_at = table.offset + match[4].start;
    for (std::size_t s = 0; s < 2; ++s) {
        const std::int64_t old_id = items[2 * s];
        const std::int64_t item_table = items[2 * s + 1];
        std::int64_t id = random_item(run.generator, item_table);
        if (!is_item_table(item_table)) {
            // Not an item: the slot drops nothing, and no chance is kept for it.
            new_chances[s] = 0;
            continue;
        }
        if (old_id == SPECIAL_ID && item_table == SPECIAL_TABLE) {
            new_chances[s] = 100;
            id = SPECIAL_ID;
        }
        write_pair(run, items_at + 2 * static_cast<std::int64_t>(s), id, item_table);
        log_item_change(run, old_id, item_table, id, item_table);
        add_item(change, run.names, s + 1, old_id, item_table, id, item_table);
    }

    // A monster left without any chance keeps its stored chance bytes.
    if (new_chances[0] > 0 || new_chances[1] > 0) {
        write_pair(run, table.offset + match[3].start, new_chances[0], new_chances[1]);
        append_log(run, "Drop Chances: ", LogPair{old_chances[0], old_chances[1]}, " -> ",
                   LogPair{new_chances[0], new_chances[1]}, "\n\n");
        add_value(change, "Chance 1", old_chances[0], new_chances[0]);
        add_value(change, "Chance 2", old_chances[1], new_chances[1]);
    }
}

}  // namespace

void randomize_drops(Run& run, TableScans& scans) {
    announce(run, "Randomizing Drops...");

    append_banner(run, "      =========", "LOOT SPACE DROP TABLE");
    begin_table(run.changes, "Drops", "Loot Spaces", run.wants_report);
    const TableScan& spaces = scanned_table(scans, run.image, LOOT_SPACE_TABLE, LOOT_SPACE_PATTERN);
    int space = 0;
    for (const MatchGroups match : spaces.records) randomize_loot_space(run, spaces, match, ++space);

    append_banner(run, "     ========", "MONSTER DROP TABLE");
    begin_table(run.changes, "Drops", "Monster Drops", run.wants_report);
    const TableScan& monsters = scanned_table(scans, run.image, MONSTER_DROP_TABLE, MONSTER_DROP_PATTERN);
    for (const MatchGroups match : monsters.records) randomize_monster_drop(run, monsters, match);

    announce(run, "Done.");
}
