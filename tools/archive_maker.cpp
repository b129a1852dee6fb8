#include "archive_maker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace archive_maker {
namespace {

// splitmix64: tiny, and its numbers are the same on every platform and
// compiler, which the standard distributions do not promise.
struct Random {
    std::uint64_t state;

    std::uint64_t next() {
        state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A number in low..high; the modulo bias is irrelevant for made-up data.
    int between(int low, int high) {
        const auto span = static_cast<std::uint64_t>(high - low) + 1;
        return low + static_cast<int>(next() % span);
    }

    bool one_in(int n) { return between(1, n) == 1; }

    template <typename List>
    auto pick(const List& list) {
        return list[static_cast<std::size_t>(between(0, static_cast<int>(list.size()) - 1))];
    }
};

// ---- Writing fields -------------------------------------------------------

void put_u8(Bytes& out, int value) { out.push_back(static_cast<std::uint8_t>(value & 0xFF)); }

// Little-endian, as the game stores every multi-byte field.
void put_le(Bytes& out, std::int64_t value, int width) {
    const auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF));
}

void put_le16(Bytes& out, int value) { put_le(out, value, 2); }
void put_le32(Bytes& out, int value) { put_le(out, value, 4); }

void put_zeros(Bytes& out, int count) {
    out.insert(out.end(), static_cast<std::size_t>(count), 0x00);
}

void put_text(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// A record tag: the tag character and three zero bytes.
void put_tag(Bytes& out, char tag) {
    put_u8(out, static_cast<unsigned char>(tag));
    put_zeros(out, 3);
}

void put_random_bytes(Bytes& out, Random& rng, int count) {
    for (int i = 0; i < count; ++i) put_u8(out, rng.between(0, 255));
}

// Zero bytes that end a name, at least `minimum` of them, padding the record
// to a multiple of four so the fields behind the name stay aligned.
void put_name_end(Bytes& out, int minimum) {
    int count = minimum;
    while ((out.size() + static_cast<std::size_t>(count)) % 4 != 0) ++count;
    put_zeros(out, count);
}

// The game's whitespace bytes; the shield pattern counts them as fill.
bool is_whitespace(int byte) {
    return (byte >= 0x09 && byte <= 0x0D) || (byte >= 0x1C && byte <= 0x20) || byte == 0x85 ||
           byte == 0xA0;
}

// A shop price, 10..50000 G in steps of ten.
int price(Random& rng) { return rng.between(1, 4990) * 10; }

// A price whose first stored byte is not zero. Where a record lets a run of
// zeros (the name's end) grow into the next field, a zero there would move
// every field after it.
int price_with_low_byte(Random& rng, bool avoid_whitespace) {
    int value = price(rng);
    while ((value & 0xFF) == 0 || (avoid_whitespace && is_whitespace(value & 0xFF))) value += 10;
    return value;
}

// ---- Names ----------------------------------------------------------------

using Words = std::array<std::string_view, 12>;

std::string two_words(Random& rng, const Words& first, const Words& second) {
    std::string name{rng.pick(first)};
    name += ' ';
    name += rng.pick(second);
    return name;
}

constexpr Words WEAPON_FIRST{"Ember", "Moonwell", "Iron",  "Storm", "Ash",    "Gale",
                             "Thorn", "Dusk",     "Frost", "Rune",  "Wolf's", "Cinder"};
constexpr Words WEAPON_SECOND{"Blade", "Staff", "Axe",   "Spear", "Bow",    "Dagger",
                              "Mace",  "Saber", "Lance", "Rod",   "Hammer", "Fang"};
// Shield names have no space except in front of the " Guard" or " Shield" suffix.
constexpr Words SHIELD_FIRST{"Oakheart", "Ironbark",  "Bronze", "Kite",    "Tower", "Sun-ward",
                             "Owl's",    "Stormwall", "Mirror", "Bramble", "Frost", "Warden"};
constexpr Words SHIELD_PLAIN{"Buckler", "Targe",  "Pavise", "Aegis",  "Bulwark", "Rampart",
                             "Roundel", "Scutum", "Ward-2", "Hoplon", "Bastion", "Ironhide"};
constexpr Words ACCESSORY_FIRST{"Silver",  "Jade",  "Owl's", "Moon", "Ember",  "Sage's",
                                "Thief's", "Coral", "Star",  "Bone", "Gilded", "Feather"};
constexpr Words ACCESSORY_SECOND{"Ring",     "Charm",   "Amulet", "Brooch", "Circlet", "Bangle",
                                 "Talisman", "Earring", "Sash",   "Boots",  "Gloves",  "Pendant"};
constexpr Words SPELL_FIRST{"Fire",   "Frost", "Thunder", "Gale", "Stone", "Holy",
                            "Shadow", "Acid",  "Mind",    "Star", "Tide",  "Ember"};
constexpr Words OFFENSE_SECOND{"Bolt",  "Lance", "Storm", "Burst", "Wave",  "Nova",
                               "Spear", "Rain",  "Fang",  "Flare", "Blast", "Orb"};
constexpr Words DEFENSE_SECOND{"Ward",  "Shell", "Barrier", "Veil",   "Skin", "Mirror",
                               "Guard", "Cloak", "Screen",  "Mantle", "Wall", "Aura"};
constexpr Words FIELD_FIRST{"Heal", "Cure",   "Light", "Warp", "Float", "Scout",
                            "Mend", "Revive", "Mark",  "Calm", "Lure",  "Return"};
constexpr Words FIELD_SECOND{"I",    "II",   "III",  "All",  "Lesser", "Greater",
                             "Plus", "Step", "Home", "Path", "Far",    "Near"};
constexpr Words MONSTER_FIRST{"Cave",  "Moss",  "Ember", "Bog",  "Frost", "Dune",
                              "Grave", "Thorn", "Storm", "Wild", "Stone", "Ash"};
constexpr Words MONSTER_SECOND{"Bat", "Golem", "Wisp", "Slime",  "Wolf",   "Drake",
                               "Imp", "Crab",  "Toad", "Knight", "Wraith", "Boar"};
constexpr Words CONSUMABLE_FIRST{"Healing", "Mana",   "Bitter",   "Honey", "Sun",  "Clear",
                                 "Mint",    "Dragon", "Smelling", "Holy",  "Fire", "Night"};
constexpr Words CONSUMABLE_SECOND{"Herb", "Tonic", "Draught", "Salve", "Seed", "Elixir",
                                  "Tea",  "Drop",  "Salts",   "Water", "Bomb", "Bread"};
constexpr Words GIFT_FIRST{"Silver", "Golden", "Ivory",   "Velvet",  "Amber",  "Pearl",
                           "Royal",  "Old",    "Jeweled", "Painted", "Carved", "Tiny"};
constexpr Words GIFT_SECOND{"Locket",   "Goblet", "Vase",   "Tapestry", "Music Box", "Crown",
                            "Figurine", "Scroll", "Mirror", "Harp",     "Lantern",   "Chess Set"};

std::string weapon_name(Random& rng) {
    std::string name = two_words(rng, WEAPON_FIRST, WEAPON_SECOND);
    if (rng.one_in(5)) name += " +" + std::to_string(rng.between(1, 3));
    return name;
}

std::string shield_name(Random& rng) {
    switch (rng.between(0, 2)) {
        case 0:
            return std::string{rng.pick(SHIELD_FIRST)} + " Shield";
        case 1:
            return std::string{rng.pick(SHIELD_FIRST)} + " Guard";
        default:
            return std::string{rng.pick(SHIELD_PLAIN)};
    }
}

// ---- Records --------------------------------------------------------------
//
// Each function builds one record in the byte layout that the table's record
// pattern reads; "not read" marks bytes the tool matches but never uses.

Bytes weapon(Random& rng, int id) {
    Bytes r;
    put_tag(r, 'X');
    put_u8(r, id);
    put_u8(r, rng.between(0, 7));      // not read: weapon kind
    put_le16(r, rng.between(0, 900));  // not read: icon
    put_text(r, weapon_name(rng));
    put_name_end(r, 1);
    // Not read. The first byte is non-zero so the name's zeros end before it.
    put_u8(r, rng.between(1, 255));
    put_random_bytes(r, rng, 3);
    put_le32(r, price(rng));
    put_le16(r, rng.between(1, 300));  // ATK
    put_le16(r, rng.between(-2, 10));  // DEF
    put_le16(r, rng.between(-5, 40));  // MAG
    put_le16(r, rng.between(-5, 20));  // SPD
    put_le16(r, rng.between(0, 20));   // HP, in tens
    put_random_bytes(r, rng, 2);       // not read
    return r;
}

// Shield fields are found behind a name fill of six to eight fill bytes, and
// every field's top byte must be zero, 0x01, 0xFE, 0xFF or whitespace; the
// values below keep to that. "Demon Shield" has its own, longer fill.
Bytes shield(Random& rng, int id, bool demon) {
    Bytes r;
    put_tag(r, '^');
    put_u8(r, id);
    put_u8(r, rng.between(0, 3));      // not read: shield kind
    put_le16(r, rng.between(0, 900));  // not read: icon
    if (demon) {
        put_text(r, "Demon Shield");
        put_zeros(r, 10);  // the longest fill its pattern tries, so it is taken first
    } else {
        put_text(r, shield_name(rng));
        put_zeros(r, rng.between(6, 8));
    }
    // A price byte that counts as fill would be taken into a fill shorter than eight.
    put_le32(r, price_with_low_byte(rng, true));
    put_le16(r, rng.between(1, 300));   // DEF (stored before ATK)
    put_le16(r, rng.between(-10, 20));  // ATK
    put_le16(r, rng.between(-10, 40));  // MAG
    put_le16(r, rng.between(-20, 20));  // SPD
    put_le16(r, rng.between(0, 50));    // HP, in tens
    put_random_bytes(r, rng, 2);        // not read
    return r;
}

Bytes accessory(Random& rng, int id) {
    Bytes r;
    put_tag(r, 'd');
    put_u8(r, id);
    put_u8(r, rng.between(0, 5));      // not read: slot
    put_le16(r, rng.between(0, 900));  // not read: icon
    put_text(r, two_words(rng, ACCESSORY_FIRST, ACCESSORY_SECOND));
    put_name_end(r, 1);
    put_text(r, std::string_view{"d\0", 2});  // not read: the "d" marker ends the name fill
    put_random_bytes(r, rng, 2);              // not read
    put_le32(r, price(rng));
    put_le16(r, rng.between(0, 10));   // ATK
    put_le16(r, rng.between(0, 10));   // DEF
    put_le16(r, rng.between(-2, 50));  // MAG
    put_le16(r, rng.between(-2, 50));  // SPD
    put_le16(r, rng.between(0, 30));   // HP, in tens
    put_random_bytes(r, rng, 6);       // not read
    return r;
}

// The three magic tables share one layout; potency is in hundredths and below
// 512, so its high byte is 0x00 or 0x01.
Bytes spell(Random& rng, char tag, int id, const std::string& name, int min_potency,
            int max_potency) {
    Bytes r;
    put_tag(r, tag);
    put_u8(r, id);
    put_u8(r, 0x00);
    put_le16(r, rng.between(0, 900));  // not read: animation
    put_text(r, name);
    put_name_end(r, 1);
    // The name's zeros would grow into a price starting with a zero byte.
    put_le32(r, price_with_low_byte(rng, false));
    put_le16(r, rng.between(min_potency, max_potency));
    put_random_bytes(r, rng, 6);  // not read
    return r;
}

Bytes offense_spell(Random& rng, int id) {
    return spell(rng, 'p', id, two_words(rng, SPELL_FIRST, OFFENSE_SECOND), 50, 500);
}
Bytes defense_spell(Random& rng, int id) {
    return spell(rng, 'r', id, two_words(rng, SPELL_FIRST, DEFENSE_SECOND), 1, 90);
}
Bytes field_spell(Random& rng, int id) {
    return spell(rng, 't', id, two_words(rng, FIELD_FIRST, FIELD_SECOND), 10, 200);
}

// Class tables hold one record per class (0..10) and gender (0, 1), in order.
int class_id(int index) { return index / 2; }
int gender_id(int index) { return index % 2; }

Bytes class_base(Random& rng, int index) {
    Bytes r;
    put_tag(r, '@');
    put_u8(r, class_id(index));
    put_u8(r, gender_id(index));
    for (int stat = 0; stat < 4; ++stat) put_le16(r, rng.between(1, 15));  // ATK, DEF, MAG, SPD
    put_random_bytes(r, rng, 2);                                           // not read
    return r;
}

Bytes class_level_up(Random& rng, int index) {
    Bytes r;
    put_tag(r, ';');
    put_u8(r, class_id(index));
    put_u8(r, gender_id(index));
    for (int stat = 0; stat < 4; ++stat) put_le16(r, rng.between(0, 7));  // ATK, DEF, MAG, SPD
    put_le16(r, rng.between(1, 10));                                      // HP, in tens
    put_random_bytes(r, rng, 12);                                         // not read
    return r;
}

Bytes class_salary(Random& rng, int index) {
    Bytes r;
    put_u8(r, rng.between(1, 255));  // the tag: any byte, but not zero
    put_zeros(r, 3);
    put_u8(r, class_id(index));
    put_u8(r, gender_id(index));
    put_random_bytes(r, rng, 2);           // not read
    put_le16(r, rng.between(1, 50) * 10);  // salary
    put_zeros(r, 2);
    const int small_bonus = rng.between(5, 100) * 10;
    put_le16(r, small_bonus);
    put_le16(r, small_bonus * 3 / 2 + rng.between(0, 100) * 10);  // the big bonus is the larger
    return r;
}

Bytes class_capacity(Random& rng, int index) {
    Bytes r;
    put_tag(r, 'D');
    put_u8(r, class_id(index));
    put_u8(r, gender_id(index));
    put_u8(r, rng.between(4, 12));  // consumable items
    put_u8(r, rng.between(4, 12));  // field magic
    return r;
}

Bytes monster(Random& rng, int id) {
    Bytes r;
    put_tag(r, 'P');
    put_u8(r, id);
    put_random_bytes(r, rng, 2);  // not read
    put_u8(r, 0x00);
    put_text(r, two_words(rng, MONSTER_FIRST, MONSTER_SECOND));
    put_name_end(r, 1);
    // HP comes right after the name's zeros, so its first byte must not be zero.
    int hp = rng.between(10, 3000);
    if ((hp & 0xFF) == 0) ++hp;
    put_le16(r, hp);
    put_le16(r, rng.between(1, 300));                      // ATK
    put_le16(r, rng.between(0, 200));                      // DEF
    put_le16(r, rng.one_in(4) ? 0 : rng.between(1, 200));  // MAG; many monsters have none
    put_le16(r, rng.between(1, 100));                      // SPD
    put_zeros(r, 2);
    put_random_bytes(r, rng, 4);        // not read
    put_le16(r, rng.between(1, 5000));  // XP
    put_le16(r, rng.between(0, 3000));  // gold
    return r;
}

void put_id_run(Bytes& out, Random& rng, int count, int low, int high) {
    for (int i = 0; i < count; ++i) put_u8(out, rng.between(low, high));
    put_u8(out, 0x00);  // ends the run
}

Bytes weapon_shop(Random& rng) {
    Bytes r;
    put_id_run(r, rng, rng.between(1, 10), 1, 67);  // weapons
    put_id_run(r, rng, rng.between(1, 10), 1, 40);  // shields
    return r;
}

Bytes item_shop(Random& rng) {
    Bytes r;
    put_id_run(r, rng, rng.between(8, 9), 1, 49);
    return r;
}

Bytes magic_shop(Random& rng) {
    Bytes r;
    put_id_run(r, rng, 8, 56, 93);  // field magic
    put_id_run(r, rng, 4, 1, 23);   // offense magic
    put_id_run(r, rng, 4, 31, 48);  // defense magic
    return r;
}

// An item and its item table, as the drop tables store them: tables 1..8
// number their items from 1, tables 128..135 from 0.
void put_item_pair(Bytes& out, Random& rng) {
    constexpr std::array<int, 16> TABLES{1,   2,   3,   4,   5,   6,   7,   8,
                                         128, 129, 130, 131, 132, 133, 134, 135};
    constexpr std::array<int, 16> HIGHEST_ID{67, 40, 33, 20, 49, 23, 19, 38,
                                             19, 6,  9,  0,  0,  2,  2,  8};
    const auto which = static_cast<std::size_t>(rng.between(0, 15));
    const int low = TABLES[which] >= 128 ? 0 : 1;
    put_u8(out, rng.between(low, std::max(low, HIGHEST_ID[which])));
    put_u8(out, TABLES[which]);
}

Bytes loot_space(Random& rng) {
    Bytes r;
    put_u8(r, rng.between(0x04, 0x42));  // not read
    put_u8(r, 0x00);
    put_u8(r, 6 + 2 * rng.between(0, 2));  // not read: 6, 8 or 10
    put_u8(r, 0x00);
    const int pairs = rng.between(1, 5);
    for (int i = 0; i < pairs; ++i) put_item_pair(r, rng);
    // The zero gap in front of the next space (at least two bytes) ends the pairs.
    return r;
}

// Records 1 to 3 hold the cases the drop rules treat apart: the item that
// always drops, an item table the rules skip, and two chances of zero.
Bytes monster_drop(Random& rng, int id) {
    Bytes r;
    put_tag(r, 'S');
    put_u8(r, id);
    const bool drops_nothing = id == 3;
    put_u8(r, drops_nothing ? 0 : 5 * rng.between(0, 20));  // chance of drop 0, percent
    put_u8(r, drops_nothing ? 0 : 5 * rng.between(0, 20));  // chance of drop 1, percent
    put_u8(r, 0x00);
    if (id == 1) {
        put_u8(r, 55);
        put_u8(r, 5);
    } else {
        put_item_pair(r, rng);
    }
    if (id == 2) {
        put_u8(r, rng.between(1, 30));
        put_u8(r, rng.between(9, 127));  // not an item table
    } else {
        put_item_pair(r, rng);
    }
    return r;
}

Bytes consumable(Random& rng, int id) {
    Bytes r;
    put_tag(r, 'i');
    put_u8(r, id);
    put_u8(r, rng.between(0, 6));      // type
    put_le16(r, rng.between(0, 900));  // not read: icon
    put_text(r, two_words(rng, CONSUMABLE_FIRST, CONSUMABLE_SECOND));
    put_name_end(r, rng.one_in(4) ? 5 : 1);  // a few names have a longer tail of zeros
    // The price starts at the first non-zero byte behind the name.
    put_le32(r, price_with_low_byte(rng, false));
    put_random_bytes(r, rng, 4);  // not read
    return r;
}

Bytes gift(Random& rng, int id) {
    Bytes r;
    put_tag(r, 'l');
    put_u8(r, id);
    put_u8(r, 0x00);
    put_le16(r, rng.between(0, 900));  // not read: icon
    put_text(r, two_words(rng, GIFT_FIRST, GIFT_SECOND));
    put_name_end(r, rng.one_in(4) ? 5 : 1);
    put_le32(r, price_with_low_byte(rng, false));
    put_le32(r, rng.between(1, 2000) * 50);  // the king's gift value
    put_random_bytes(r, rng, 4);             // not read
    return r;
}

// ---- Tables ---------------------------------------------------------------

struct Layout {
    int max_records;  // the table's id range allows no more
    int min_gap = 0;  // filler bytes in front of each record
    int max_gap = 0;
    std::uint8_t filler = 0x00;
};

// Lays records end to end, each behind a gap of filler, until the next one
// would not fit; the rest of the window is filler. make_record(i) builds
// record i (from 0).
template <typename MakeRecord>
Bytes lay_out(const TableWindow& table, Random& rng, const Layout& layout, MakeRecord make_record) {
    const auto length = static_cast<std::size_t>(table.length);
    Bytes out;
    out.reserve(length);
    for (int i = 0; i < layout.max_records; ++i) {
        const auto gap = static_cast<std::size_t>(rng.between(layout.min_gap, layout.max_gap));
        const Bytes record = make_record(i);
        if (out.size() + gap + record.size() > length) break;
        out.insert(out.end(), gap, layout.filler);
        out.insert(out.end(), record.begin(), record.end());
    }
    out.resize(length, layout.filler);
    return out;
}

void check_size(std::int64_t size) {
    if (size < ARCHIVE_END_OF_TABLES)
        throw std::invalid_argument("archive size " + std::to_string(size) +
                                    " is below the end of the tables (" +
                                    std::to_string(ARCHIVE_END_OF_TABLES) + " bytes)");
}

// Pseudo-random filler for a dense archive, eight bytes per step, stored
// least significant byte first on every platform.
void fill_random(Bytes& buffer, Random& rng) {
    for (std::size_t i = 0; i < buffer.size(); i += 8) {
        std::uint64_t bits = rng.next();
        if constexpr (std::endian::native == std::endian::big) {
            std::uint64_t swapped = 0;
            for (int b = 0; b < 8; ++b, bits >>= 8) swapped = (swapped << 8) | (bits & 0xFF);
            bits = swapped;
        }
        std::memcpy(buffer.data() + i, &bits, std::min<std::size_t>(8, buffer.size() - i));
    }
}

// Streams the whole file in 1 MiB chunks: filler with the tables laid over it.
void write_dense_archive(const std::string& path, std::uint32_t seed, std::int64_t size,
                         const std::vector<std::pair<std::int64_t, Bytes>>& tables) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + path);
    constexpr std::int64_t CHUNK = 1 << 20;
    Bytes buffer;
    Random rng{0x5EED0000ULL ^ seed};
    for (std::int64_t start = 0; start < size; start += CHUNK) {
        buffer.resize(static_cast<std::size_t>(std::min(CHUNK, size - start)));
        fill_random(buffer, rng);
        const std::int64_t end = start + static_cast<std::int64_t>(buffer.size());
        for (const auto& [offset, bytes] : tables) {
            const std::int64_t from = std::max(start, offset);
            const std::int64_t to = std::min(end, offset + static_cast<std::int64_t>(bytes.size()));
            // Steps within the table's bytes and the chunk, small on any platform.
            if (from < to)
                std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(from - offset),
                          bytes.begin() + static_cast<std::ptrdiff_t>(to - offset),
                          buffer.begin() + static_cast<std::ptrdiff_t>(from - start));
        }
        out.write(reinterpret_cast<const char*>(buffer.data()),
                  static_cast<std::streamsize>(buffer.size()));
        if (!out) throw std::runtime_error("cannot write " + path);
    }
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

Bytes synthetic_table(const TableWindow& table, std::uint32_t seed) {
    // Each table gets its own stream, so tables do not repeat one another.
    Random rng{(static_cast<std::uint64_t>(seed) << 32) ^ static_cast<std::uint64_t>(table.offset)};
    switch (table.offset) {
        case WEAPON_TABLE:
            return lay_out(table, rng, {.max_records = 67, .max_gap = 3},
                           [&](int i) { return weapon(rng, i + 1); });
        case SHIELD_TABLE: {
            const int demon = rng.between(0, 9);
            return lay_out(table, rng, {.max_records = 40, .max_gap = 3},
                           [&](int i) { return shield(rng, i + 1, i == demon); });
        }
        case ACCESSORY_TABLE:
            return lay_out(table, rng, {.max_records = 60, .max_gap = 3},
                           [&](int i) { return accessory(rng, i + 1); });
        case OFFENSE_MAGIC_TABLE:
            return lay_out(table, rng, {.max_records = 23, .max_gap = 3},
                           [&](int i) { return offense_spell(rng, i + 1); });
        case DEFENSE_MAGIC_TABLE:
            return lay_out(table, rng, {.max_records = 19, .max_gap = 3},
                           [&](int i) { return defense_spell(rng, i + 1); });
        case FIELD_MAGIC_TABLE:
            return lay_out(table, rng, {.max_records = 38, .max_gap = 3},
                           [&](int i) { return field_spell(rng, i + 1); });
        case CLASS_BASE_STATS_TABLE:
            return lay_out(table, rng, {.max_records = 22},
                           [&](int i) { return class_base(rng, i); });
        case CLASS_LEVELUP_TABLE:
            return lay_out(table, rng, {.max_records = 22},
                           [&](int i) { return class_level_up(rng, i); });
        case CLASS_SALARY_TABLE:
            // A run of zeros reads as a salary record, so any spare room is 0xFF.
            return lay_out(table, rng, {.max_records = 22, .filler = 0xFF},
                           [&](int i) { return class_salary(rng, i); });
        case CLASS_CAPACITY_TABLE:
            return lay_out(table, rng, {.max_records = 22},
                           [&](int i) { return class_capacity(rng, i); });
        case MONSTER_TABLE:
            return lay_out(table, rng, {.max_records = 137, .max_gap = 3},
                           [&](int i) { return monster(rng, i); });
        case WEAPON_SHOP_TABLE:
            return lay_out(table, rng, {.max_records = 40}, [&](int) { return weapon_shop(rng); });
        case ITEM_SHOP_TABLE:
            return lay_out(table, rng, {.max_records = 40}, [&](int) { return item_shop(rng); });
        case MAGIC_SHOP_TABLE:
            return lay_out(table, rng, {.max_records = 40}, [&](int) { return magic_shop(rng); });
        case LOOT_SPACE_TABLE:
            return lay_out(table, rng, {.max_records = 400, .min_gap = 2, .max_gap = 30},
                           [&](int) { return loot_space(rng); });
        case MONSTER_DROP_TABLE:
            return lay_out(table, rng, {.max_records = 137, .max_gap = 4},
                           [&](int i) { return monster_drop(rng, i); });
        case CONSUMABLE_TABLE:
            return lay_out(table, rng, {.max_records = 70, .max_gap = 3},
                           [&](int i) { return consumable(rng, i + 1); });
        case GIFT_TABLE:
            return lay_out(table, rng, {.max_records = 87, .max_gap = 3},
                           [&](int i) { return gift(rng, 71 + i); });
        default:
            throw std::invalid_argument("no table of the directory starts at offset " +
                                        std::to_string(table.offset));
    }
}

void make_archive(const std::string& path, std::uint32_t seed, std::int64_t size, bool dense) {
    check_size(size);
    std::vector<std::pair<std::int64_t, Bytes>> tables;
    for (const TableWindow& table : TABLE_DIRECTORY)
        tables.emplace_back(table.offset, synthetic_table(table, seed));
    if (dense)
        write_dense_archive(path, seed, size, tables);
    else
        write_sparse_archive(path, size, tables);
}

void write_sparse_archive(const std::string& path, std::int64_t size,
                          const std::vector<std::pair<std::int64_t, Bytes>>& placed) {
    for (const auto& [offset, bytes] : placed)
        if (offset < 0 || offset + static_cast<std::int64_t>(bytes.size()) > size)
            throw std::invalid_argument("bytes placed at " + std::to_string(offset) +
                                        " lie outside an archive of " + std::to_string(size) +
                                        " bytes");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot create " + path);
        // Seeking past the end and writing leaves holes in between.
        for (const auto& [offset, bytes] : placed) {
            out.seekp(offset);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        out.close();
        if (!out) throw std::runtime_error("cannot write " + path);
    }
    std::error_code error;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size), error);
    if (error)
        throw std::runtime_error("cannot extend " + path + " to " + std::to_string(size) +
                                 " bytes: " + error.message());
}

}  // namespace archive_maker
