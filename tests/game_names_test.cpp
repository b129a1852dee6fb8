// The names the report puts beside ids: read from the original tables with
// each area's own pattern, also for areas that are off; an id that no table
// names, or whose table is missing from the archive, stays an id alone.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "archive_maker.h"
#include "game/table_directory.h"
#include "draw_replay.h"
#include "randomizers/names_in_tables.h"
#include "randomizers/run_order.h"
#include "run/change_log.h"
#include "test_support.h"

namespace {

constexpr std::uint32_t ARCHIVE_SEED = 5;

// Id -> name, per table, as the randomizers themselves read and logged them.
using Catalogue = std::map<std::string, std::map<std::int64_t, std::string>>;

struct Tables {
    test::TempDir dir;
    std::filesystem::path path = dir / "GAME.PAC";
    explicit Tables(std::int64_t size = ARCHIVE_END_OF_TABLES) {
        archive_maker::make_archive(path.string(), ARCHIVE_SEED, ARCHIVE_END_OF_TABLES);
        if (size < ARCHIVE_END_OF_TABLES) std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
    }
};

RunChanges run_areas(const std::filesystem::path& archive, bool naming_areas, bool shops_and_drops) {
    test::InProcessRun in(archive, "names");
    RunOptions& o = in.run.options;
    o.equipment = {naming_areas, false, 1.0, 0.5, 0.5, 0.5};
    o.magic = {naming_areas, false, 1.0, 0.5, 0.5, 0.5};
    o.monsters = {naming_areas, false, 1.0, 0.5};
    o.consumables.enabled = naming_areas;
    o.shops.enabled = o.drops.enabled = shops_and_drops;
    o.exploits = true;  // items of every table, also of tables without names
    randomize_run(in.run);
    return in.run.changes;
}

Catalogue catalogue_of(const RunChanges& changes) {
    Catalogue names;
    for (const TableChanges& table : changes)
        for (const RecordChange& record : table.records)
            names[table.table].emplace(std::stoll(record.id), record.name);
    return names;
}

// The table whose records a stock or an item table names, and what a shop
// id adds to that table's ids.
struct Named {
    std::string table;
    std::int64_t shift;
};

const std::map<std::string, Named> STOCK = {
    {"Weapons", {"Weapons", 0}},         {"Shields", {"Shields", 0}},
    {"Items", {"Consumables", 0}},       {"Offense Magic", {"Offense Magic", 0}},
    {"Defense Magic", {"Defense Magic", 30}}, {"Field Magic", {"Field Magic", 55}},
};
const std::map<std::int64_t, std::string> ITEM_TABLES = {
    {1, "Weapons"}, {2, "Shields"}, {3, "Accessories"}, {5, "Consumables"},
    {6, "Offense Magic"}, {7, "Defense Magic"}, {8, "Field Magic"},
};

std::string look_up(const Catalogue& names, const std::string& table, std::int64_t id) {
    const auto kind = names.find(table);
    if (kind == names.end()) return "";
    const auto found = kind->second.find(id);
    return found == kind->second.end() ? "" : found->second;
}

std::string item_table_of(std::int64_t table) {
    const auto found = ITEM_TABLES.find(table);
    return found == ITEM_TABLES.end() ? "" : found->second;
}

TEST(GameNamesTest, EveryKindIsNamedAsItsOwnAreaReadsIt) {
    const Tables archive;
    const Catalogue logged = catalogue_of(run_areas(archive.path, true, false));
    const GameImage image = load_game_image(archive.path.string());
    TableScans scans;
    const GameNames names = read_game_names(image, scans);
    // Scanned for the names and left for the areas: the nine tables with names.
    int scanned = 0;
    for (const auto& table : scans.tables) scanned += table.has_value();
    EXPECT_EQ(scanned, 9);
    const std::pair<NamedKind, std::string> kinds[] = {
        {NamedKind::weapon, "Weapons"},         {NamedKind::shield, "Shields"},
        {NamedKind::accessory, "Accessories"},  {NamedKind::offense_magic, "Offense Magic"},
        {NamedKind::defense_magic, "Defense Magic"}, {NamedKind::field_magic, "Field Magic"},
        {NamedKind::consumable, "Consumables"}, {NamedKind::gift, "Gifts"},
        {NamedKind::monster, "Monsters"},
    };
    for (const auto& [kind, table] : kinds) {
        SCOPED_TRACE(table);
        ASSERT_FALSE(logged.at(table).empty());
        EXPECT_EQ(names.by_kind[static_cast<std::size_t>(kind)], logged.at(table));
        EXPECT_EQ(name_of(names, kind, 250), "");  // no table of the game holds id 250
    }
}

// With every naming area off, shops and drops still name their ids, exactly
// as the areas' own entries name them in a run with those areas on.
TEST(GameNamesTest, ShopsAndDropsNameTheirIdsWithTheNamingAreasOff) {
    const Tables archive;
    const Catalogue names = catalogue_of(run_areas(archive.path, true, false));
    const RunChanges changes = run_areas(archive.path, false, true);
    ASSERT_EQ(changes.size(), 5u);
    int named = 0, unnamed_tables = 0;
    for (const TableChanges& table : changes) {
        for (const RecordChange& record : table.records) {
            SCOPED_TRACE(table.table + " " + record.id);
            if (table.table == "Monster Drops") {
                EXPECT_EQ(record.name, look_up(names, "Monsters", std::stoll(record.id)));
            }
            for (std::size_t v = 0; v < record.values.size(); ++v) {
                const ValueChange& value = record.values[v];
                const auto before = static_cast<std::int64_t>(value.before);
                const auto after = static_cast<std::int64_t>(value.after);
                std::string before_name, after_name;
                if (table.table.ends_with("Shops")) {
                    const Named& stock = STOCK.at(record.name);
                    before_name = look_up(names, stock.table, before - stock.shift);
                    after_name = look_up(names, stock.table, after - stock.shift);
                } else if (value.label.starts_with("Chance")) {
                    EXPECT_FALSE(value.named);
                    continue;
                } else if (value.label.ends_with(" Table")) {
                    before_name = item_table_of(before);
                    after_name = item_table_of(after);
                    unnamed_tables += before_name.empty();
                } else {
                    // The item's table is the value after it.
                    const auto& table_value = record.values[v + 1];
                    before_name = look_up(names, item_table_of(static_cast<std::int64_t>(table_value.before)), before);
                    after_name = look_up(names, item_table_of(static_cast<std::int64_t>(table_value.after)), after);
                }
                EXPECT_TRUE(value.named) << value.label;
                EXPECT_EQ(value.before_name, before_name) << value.label;
                EXPECT_EQ(value.after_name, after_name) << value.label;
                named += !before_name.empty();
            }
        }
    }
    EXPECT_GT(named, 500);
    EXPECT_GT(unnamed_tables, 0);  // items of tables 4 and 128 to 135 keep their ids alone
}

TEST(GameNamesTest, AMissingWindowNamesNothing) {
    const Tables archive;
    GameImage image = load_game_image(archive.path.string());
    TableScans all_scans, some_scans;
    const GameNames all = read_game_names(image, all_scans);
    image.windows[0].present = false;  // the weapon table
    image.windows[10].present = false;  // the monster table
    const GameNames some = read_game_names(image, some_scans);
    for (std::size_t kind = 0; kind < NAMED_KIND_COUNT; ++kind) {
        const bool missing = kind == static_cast<std::size_t>(NamedKind::weapon) ||
                             kind == static_cast<std::size_t>(NamedKind::monster);
        EXPECT_EQ(some.by_kind[kind].empty(), missing) << kind;
        if (!missing) {
            EXPECT_EQ(some.by_kind[kind], all.by_kind[kind]) << kind;
        }
    }
}

// An archive that ends before the first table with names: the shops find
// their stock, and every slot shows its id alone.
TEST(GameNamesTest, ShopsOfAnArchiveWithoutTheNamingTablesShowIdsAlone) {
    const Tables archive(WEAPON_TABLE);
    test::InProcessRun in(archive.path, "names");
    in.run.options.shops.enabled = true;
    randomize_run(in.run);
    int slots = 0;
    for (const TableChanges& table : in.run.changes)
        for (const RecordChange& record : table.records)
            for (const ValueChange& value : record.values) {
                EXPECT_TRUE(value.named);
                EXPECT_EQ(value.before_name + value.after_name, "");
                ++slots;
            }
    EXPECT_GT(slots, 50);
}

}  // namespace
