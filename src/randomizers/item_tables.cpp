// The game's item tables. An item is stored as its id and the number of its
// table: 1 weapons, 2 shields, 3 accessories, 5 the consumables the item shops
// sell, 6 to 8 offense, defense and field magic; 128 to 135 hold items whose
// ids start at 0. A known table draws its id in one generator call; tables 131 and
// 132 have the single id 0 and need none, and table 4 is handed no items.
#include "randomizers/item_tables.h"

#include <cstdint>
#include <span>

#include "game/draws.h"

namespace {

// Table 5 skips 45 and 50 to 55; 56 is the one id past the gap. The order
// fixes what a pick returns.
constexpr std::int64_t TABLE_5_IDS[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                        14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                        27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                                        40, 41, 42, 43, 44, 46, 47, 48, 49, 56};

}  // namespace

std::int64_t random_item(Generator& generator, std::int64_t table_id) {
    switch (table_id) {
        case 1: return draw(generator, 1, 67);  // weapons
        case 2: return draw(generator, 1, 40);  // shields
        case 3: return draw(generator, 1, 33);
        case 5: return pick(generator, std::span<const std::int64_t>(TABLE_5_IDS));  // shop items
        case 6: return draw(generator, 1, 23);  // offense magic
        case 7: return draw(generator, 1, 19);  // defense magic
        case 8: return draw(generator, 1, 38);  // field magic
        case 128: return draw(generator, 0, 19);
        case 129: return draw(generator, 0, 6);
        case 130: return draw(generator, 0, 9);
        case 133: return draw(generator, 0, 2);
        case 134: return draw(generator, 0, 2);
        case 135: return draw(generator, 0, 8);
        default: return 0;  // 131, 132 and every unknown table: id 0, no draw
    }
}

std::optional<NamedKind> item_table_kind(std::int64_t table_id) {
    switch (table_id) {
        case 1: return NamedKind::weapon;
        case 2: return NamedKind::shield;
        case 3: return NamedKind::accessory;
        case 5: return NamedKind::consumable;
        case 6: return NamedKind::offense_magic;
        case 7: return NamedKind::defense_magic;
        case 8: return NamedKind::field_magic;
        default: return std::nullopt;
    }
}

std::string_view item_table_title(std::int64_t table_id) {
    const std::optional<NamedKind> kind = item_table_kind(table_id);
    if (!kind) return "";
    switch (*kind) {
        case NamedKind::weapon: return "Weapons";
        case NamedKind::shield: return "Shields";
        case NamedKind::accessory: return "Accessories";
        case NamedKind::consumable: return "Consumables";
        case NamedKind::offense_magic: return "Offense Magic";
        case NamedKind::defense_magic: return "Defense Magic";
        case NamedKind::field_magic: return "Field Magic";
        default: return "";
    }
}
