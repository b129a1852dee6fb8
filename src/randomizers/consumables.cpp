// Consumable items and gifts: their prices, and the King's Gift Value of every
// gift. Everything here hangs on randomized prices; with prices left alone each
// record is still written back with its own values and logged.
#include "randomizers/consumables.h"

#include <cstdint>
#include <optional>
#include <string>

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

void randomize_consumable(Run& run, const TableScan& table, const Match& match) {
    const Field id = read_field(table, match, 2, Codec::u8);
    const std::int64_t type = read_field(table, match, 3, Codec::u8).old_value;
    const std::string name = read_text(table, match, 5);
    Field price = read_field(table, match, 7, Codec::i32);

    price.value = price_rule(run.generator, price.value, run.options.consumables.shuffle,
                             run.options.prices);

    write_field(run.image, id, Codec::u8);  // the id goes back as it was read
    write_field(run.image, price, Codec::i32);

    run.log += "Consumable ID # " + render_int(id.old_value) + "\n";
    run.log += "Consumable Type #" + render_int(type) + "\n";
    run.log += "Name: " + name + "\n";
    run.log += "Price: " + render_pair(price) + " G\n\n";

    RecordChange& change = add_record(run.changes, render_int(id.old_value), name);
    add_value(change, "Type", type, type);
    add_value(change, "Price", price);
}

void randomize_gift(Run& run, const TableScan& table, const Match& match) {
    const std::int64_t id = read_field(table, match, 2, Codec::u8).old_value;
    const std::string name = read_text(table, match, 5);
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

    run.log += "Gift ID #" + render_int(id) + "\n";
    run.log += "Name: " + name + "\n";
    run.log += "Price: " + render_pair(price) + " G\n";
    run.log += "King's Gift Value: " + render_pair(value) + " G\n\n";

    RecordChange& change = add_record(run.changes, render_int(id), name);
    add_value(change, "Price", price);
    add_value(change, "Gift Value", value);
}

}  // namespace

void randomize_consumables(Run& run) {
    announce(run, "Randomizing Consumables...");

    append_banner(run.log, "    ========", "CONSUMABLE TABLE");
    begin_table(run.changes, "Consumables", "Consumables");
    const TableScan consumables = take_table(run.image, CONSUMABLE_TABLE);
    for (const Match& match : find_records(consumables, CONSUMABLE_PATTERN))
        randomize_consumable(run, consumables, match);

    append_banner(run.log, "  ======", "GIFT TABLE");
    begin_table(run.changes, "Consumables", "Gifts");
    const TableScan gifts = take_table(run.image, GIFT_TABLE);
    for (const Match& match : find_records(gifts, GIFT_PATTERN)) randomize_gift(run, gifts, match);

    announce(run, "Done.");
}
