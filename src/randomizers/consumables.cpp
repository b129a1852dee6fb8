// Consumable items and gifts: their prices, and the King's Gift Value of every
// gift. Everything here hangs on randomized prices; with prices left alone each
// record is still written back with its own values and logged.
#include "randomizers/consumables.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "game/draws.h"
#include "game/record_fields.h"
#include "game/table_directory.h"
#include "run/change_log.h"
#include "run/run.h"

namespace {

// A shuffled gift value; the fourth tier is narrower than the third.
constexpr Tier GIFT_TIERS[] = {{-1000, 1000},     {-1000, 1000},       {-10000, 10000},
                               {-5000, 5000},     {-50000, 50000},     {-500000, 500000},
                               {-1000000, 1000000}};

void randomize_consumable(Run& run, const TableScan& table, MatchGroups match) {
    const Field id = read_field(table, match, 2, Codec::u8);
    const std::int64_t type = read_field(table, match, 3, Codec::u8).old_value;
    const std::string_view name = read_text(table, match, 5);
    Field price = read_field(table, match, 7, Codec::i32);

    price.value = price_rule(run.generator, price.value, run.options.consumables.shuffle,
                             run.options.prices);

    write_field(run.image, id, Codec::u8);  // the id goes back as it was read
    write_field(run.image, price, Codec::i32);

    append_log(run, "Consumable ID # ", id.old_value, "\nConsumable Type #", type, "\nName: ", name, "\nPrice: ", price,
               " G\n\n");

    RecordChange& change = add_record(run.changes, id.old_value, name, 2);
    add_value(change, "Type", type, type);
    add_value(change, "Price", price);
}

void randomize_gift(Run& run, const TableScan& table, MatchGroups match) {
    const std::int64_t id = read_field(table, match, 2, Codec::u8).old_value;
    const std::string_view name = read_text(table, match, 5);
    Field price = read_field(table, match, 7, Codec::i32);
    Field value = read_field(table, match, 8, Codec::i32);

    const PriceSettings& prices = run.options.prices;
    if (prices.enabled) {
        // The gift value shuffle comes between the price shuffle and the price
        // bound, so the price rule is taken apart here.
        if (run.options.consumables.shuffle) {
            price.value = price_shuffle(run.generator);
            value.value = tiered_draw(run.generator, GIFT_TIERS);
        }
        price.value = price_bound(run.generator, price.value, prices);
        // No bound on the gift value: a negative one is written as it comes.
        value.value = varied_value(run.generator, value.value, prices.variance, std::nullopt);
    }

    write_field(run.image, price, Codec::i32);
    write_field(run.image, value, Codec::i32);

    append_log(run, "Gift ID #", id, "\nName: ", name, "\nPrice: ", price, " G\nKing's Gift Value: ", value, " G\n\n");

    RecordChange& change = add_record(run.changes, id, name, 2);
    add_value(change, "Price", price);
    add_value(change, "Gift Value", value);
}

}  // namespace

void randomize_consumables(Run& run, TableScans& scans) {
    announce(run, "Randomizing Consumables...");

    append_banner(run, "    ========", "CONSUMABLE TABLE");
    begin_table(run.changes, "Consumables", "Consumables", run.wants_report);
    const TableScan& consumables = scanned_table(scans, run.image, CONSUMABLE_TABLE, CONSUMABLE_PATTERN);
    for (const MatchGroups match : consumables.records) randomize_consumable(run, consumables, match);

    append_banner(run, "  ======", "GIFT TABLE");
    begin_table(run.changes, "Consumables", "Gifts", run.wants_report);
    const TableScan& gifts = scanned_table(scans, run.image, GIFT_TABLE, GIFT_PATTERN);
    for (const MatchGroups match : gifts.records) randomize_gift(run, gifts, match);

    announce(run, "Done.");
}
