/*
 * Builds a lookup from kind and id to name, and uses it to put names beside ids in the change
 * records. The reader walks a fixed list of tables, skips those whose window is absent and files
 * each record's name under its kind. It goes through the shared scans, with the offsets and
 * patterns the areas themselves use. Naming a changed id is a separate step that works on the
 * value most recently added to a record.
 */
#include "randomizers/names_in_tables.h"

#include <string_view>

#include "game/record_fields.h"
#include "game/table_directory.h"
#include "randomizers/consumables.h"
#include "randomizers/equipment.h"
#include "randomizers/magic.h"
#include "randomizers/monsters.h"

namespace {

struct NamedTable {
    NamedKind kind;
    std::int64_t offset;
    std::string_view pattern;
    // The name sits in `name_group`, or in `other_name_group` when the first
    // took no part in the match (shields: "Demon Shield" or any other name).
    int name_group;
    // Equal to `name_group` where the pattern has a single name group, so either choice reads the
    // same text.
    int other_name_group;
};

// Every record pattern has the id in group 2.
constexpr int ID_GROUP = 2;

// Each kind has one row and its own slot in the result, so the order of the rows does not affect
// the names.
constexpr NamedTable NAMED_TABLES[] = {
    {.kind = NamedKind::weapon, .offset = WEAPON_TABLE, .pattern = WEAPON_PATTERN,
     .name_group = 5, .other_name_group = 5},
    {.kind = NamedKind::shield, .offset = SHIELD_TABLE, .pattern = SHIELD_PATTERN,
     .name_group = 6, .other_name_group = 7},
    {.kind = NamedKind::accessory, .offset = ACCESSORY_TABLE, .pattern = ACCESSORY_PATTERN,
     .name_group = 5, .other_name_group = 5},
    {.kind = NamedKind::offense_magic, .offset = OFFENSE_MAGIC_TABLE, .pattern = OFFENSE_MAGIC_PATTERN,
     .name_group = 5, .other_name_group = 5},
    {.kind = NamedKind::defense_magic, .offset = DEFENSE_MAGIC_TABLE, .pattern = DEFENSE_MAGIC_PATTERN,
     .name_group = 5, .other_name_group = 5},
    {.kind = NamedKind::field_magic, .offset = FIELD_MAGIC_TABLE, .pattern = FIELD_MAGIC_PATTERN,
     .name_group = 5, .other_name_group = 5},
    {.kind = NamedKind::consumable, .offset = CONSUMABLE_TABLE, .pattern = CONSUMABLE_PATTERN,
     .name_group = 5, .other_name_group = 5},
    {.kind = NamedKind::gift, .offset = GIFT_TABLE, .pattern = GIFT_PATTERN,
     .name_group = 5, .other_name_group = 5},
    {.kind = NamedKind::monster, .offset = MONSTER_TABLE, .pattern = MONSTER_PATTERN,
     .name_group = 5, .other_name_group = 5},
};

// An offset that no window has counts as absent, just like a window marked not present.
bool window_present(const GameImage& image, std::int64_t offset) {
    for (const HeldWindow& window : image.windows)
        if (window.offset == offset) return window.present;
    return false;
}

}  // namespace

GameNames read_game_names(const GameImage& image, TableScans& scans) {
    GameNames names;
    for (const NamedTable& named : NAMED_TABLES) {
        if (!window_present(image, named.offset)) continue;
        const TableScan& table = scanned_table(scans, image, named.offset, named.pattern);
        auto& kind_names = names.by_kind[static_cast<std::size_t>(named.kind)];
        for (const MatchGroups match : table.records) {
            const bool first = match[static_cast<std::size_t>(named.name_group)].matched;
            kind_names.try_emplace(read_field(table, match, ID_GROUP, Codec::u8).old_value,
                                   read_text(table, match, first ? named.name_group : named.other_name_group));
        }
    }
    return names;
}

// Call it straight after add_value, since it takes the last value. With the field magic shift of
// 55, a shop id of 56 looks up spell 1.
void name_last_id(RecordChange& change, const GameNames& names, NamedKind kind, std::int64_t shift) {
    // Must come before back(), which is undefined on an empty list.
    if (!change.keeps_values) return;
    const ValueChange& value = change.values.back();
    name_last_value(change, name_of(names, kind, static_cast<std::int64_t>(value.before) - shift),
                    name_of(names, kind, static_cast<std::int64_t>(value.after) - shift));
}
