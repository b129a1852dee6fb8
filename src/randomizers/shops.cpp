// Weapon, item and magic shops. A shop's stock is runs of one-byte ids, each
// run ended by 0x00. Every slot gets a new id, and eight fixed items always go
// into the first six item shops.
#include "randomizers/shops.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "game/codecs.h"
#include "game/draws.h"
#include "game/record_fields.h"
#include "game/table_directory.h"
#include "randomizers/names_in_tables.h"
#include "randomizers/item_tables.h"
#include "run/change_log.h"
#include "run/run.h"

namespace {

// The ids a shop may sell without exploits. The order fixes what a pick returns.
constexpr std::int64_t WEAPON_IDS[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                       14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                       27, 28, 29, 30, 31, 32, 33, 34, 36, 38, 39, 40, 42,
                                       43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 54, 57, 60};
constexpr std::int64_t SHIELD_IDS[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                       13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                       25, 26, 27, 28, 29, 30, 31, 33, 34, 35, 36, 37};
constexpr std::int64_t ITEM_IDS[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 15, 16,
                                     17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30, 31, 32,
                                     33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 46};

// The fixed items: one each in item shops 1 to 4, two each in shops 5 and 6.
constexpr std::int64_t FORCED_IDS[] = {8, 20, 28, 30, 32, 36, 39, 40};

// The item table the item shops draw from under exploits.
constexpr std::int64_t SHOP_ITEM_TABLE = 5;

// One run of slots in a shop record: what it stocks, its log line, and the
// table that names its ids.
struct Stock {
    std::string_view kind;
    std::string_view label;
    NamedKind named;
    // Magic shops number all spells in one row, offense 1 to 23, defense
    // from 31, field from 56, where each magic table counts its own from 1.
    std::int64_t id_shift;
};

constexpr Stock WEAPON_STOCK{"Weapons", "Weapon ID Change: ", NamedKind::weapon, 0};
constexpr Stock SHIELD_STOCK{"Shields", "Shield ID Change: ", NamedKind::shield, 0};
constexpr Stock ITEM_STOCK{"Items", "Consume ID Change: ", NamedKind::consumable, 0};
constexpr Stock FIELD_MAGIC_STOCK{"Field Magic", "Field Magic ID Change: ", NamedKind::field_magic, 55};
constexpr Stock OFFENSE_MAGIC_STOCK{"Offense Magic", "Offense Magic ID Change: ", NamedKind::offense_magic, 0};
constexpr Stock DEFENSE_MAGIC_STOCK{"Defense Magic", "Defense Magic ID Change: ", NamedKind::defense_magic, 30};

// Sets slot i of `group` to the id that `new_id(i)` chooses, writes it and logs
// it; `shop` counts the shops of the table from 1.
template <typename NewId>
void restock(Run& run, const TableScan& table, MatchGroups match, int group, int shop, const Stock& stock,
             NewId new_id) {
    const auto slots = group_bytes(match, table.window, group);
    const std::int64_t at = table.offset + match[static_cast<std::size_t>(group)].start;
    RecordChange& change = add_record(run.changes, shop, stock.kind, slots.size());
    constexpr std::string_view SLOT = "Slot ";
    std::string label(SLOT);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::int64_t id = new_id(i);
        const FieldBytes bytes = encode_u8(id);
        write_bytes(run.image, at + static_cast<std::int64_t>(i), bytes.bytes.data(), bytes.size);
        append_log(run, stock.label, slots[i], " -> ", id, '\n');
        if (change.keeps_values) {
            label.resize(SLOT.size());
            append_int(label, static_cast<std::int64_t>(i + 1));
        }
        add_value(change, label, slots[i], id);
        name_last_id(change, run.names, stock.named, stock.id_shift);
    }
    append_log(run, '\n');
}

std::int64_t pick_from(Generator& generator, std::span<const std::int64_t> ids) {
    return pick(generator, ids);
}

void restock_weapon_shops(Run& run, TableScans& scans) {
    append_banner(run, "    =========", "WEAPON SHOP TABLE");
    begin_table(run.changes, "Shops", "Weapon Shops", run.wants_report);
    const bool exploits = run.options.exploits;
    const TableScan& table = scanned_table(scans, run.image, WEAPON_SHOP_TABLE, WEAPON_SHOP_PATTERN);
    int shop_number = 0;
    for (const MatchGroups match : table.records) {
        ++shop_number;
        restock(run, table, match, 1, shop_number, WEAPON_STOCK, [&](std::size_t) {
            return exploits ? draw(run.generator, 1, 67) : pick_from(run.generator, WEAPON_IDS);
        });
        restock(run, table, match, 2, shop_number, SHIELD_STOCK, [&](std::size_t) {
            return exploits ? draw(run.generator, 1, 40) : pick_from(run.generator, SHIELD_IDS);
        });
    }
}

void restock_item_shops(Run& run, TableScans& scans) {
    append_banner(run, "    =======", "ITEM SHOP TABLE");
    begin_table(run.changes, "Shops", "Item Shops", run.wants_report);
    int shop_number = 0;
    std::array<std::int64_t, std::size(FORCED_IDS)> forced{};
    std::copy(std::begin(FORCED_IDS), std::end(FORCED_IDS), forced.begin());
    std::size_t forced_left = forced.size();
    const TableScan& table = scanned_table(scans, run.image, ITEM_SHOP_TABLE, ITEM_SHOP_PATTERN);
    for (const MatchGroups match : table.records) {
        ++shop_number;
        restock(run, table, match, 1, shop_number, ITEM_STOCK, [&](std::size_t i) {
            const bool forced_slot = (shop_number <= 6 && i == 0) ||
                                     ((shop_number == 5 || shop_number == 6) && i == 1);
            if (forced_slot) {
                // Each forced id is placed once: the pick takes it out of the list.
                const std::int64_t id = pick_from(run.generator, std::span(forced).first(forced_left));
                const auto last = forced.begin() + static_cast<std::ptrdiff_t>(forced_left);
                const auto taken = std::find(forced.begin(), last, id);
                std::copy(taken + 1, last, taken);
                --forced_left;
                return id;
            }
            if (run.options.exploits) return random_item(run.generator, SHOP_ITEM_TABLE);
            return pick_from(run.generator, ITEM_IDS);
        });
    }
}

void restock_magic_shops(Run& run, TableScans& scans) {
    append_banner(run, "    ========", "MAGIC SHOP TABLE");
    begin_table(run.changes, "Shops", "Magic Shops", run.wants_report);
    const TableScan& table = scanned_table(scans, run.image, MAGIC_SHOP_TABLE, MAGIC_SHOP_PATTERN);
    int shop_number = 0;
    for (const MatchGroups match : table.records) {
        ++shop_number;
        restock(run, table, match, 1, shop_number, FIELD_MAGIC_STOCK,
                [&](std::size_t) { return draw(run.generator, 56, 93); });
        restock(run, table, match, 2, shop_number, OFFENSE_MAGIC_STOCK,
                [&](std::size_t) { return draw(run.generator, 1, 23); });
        restock(run, table, match, 3, shop_number, DEFENSE_MAGIC_STOCK,
                [&](std::size_t) { return draw(run.generator, 31, 48); });
    }
}

}  // namespace

void randomize_shops(Run& run, TableScans& scans) {
    announce(run, "Randomizing Shops...");
    restock_weapon_shops(run, scans);
    restock_item_shops(run, scans);
    restock_magic_shops(run, scans);
    announce(run, "Done.");
}
