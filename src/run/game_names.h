// The names the archive's own tables give to the ids that other tables refer
// to: a shop sells weapon 27, a monster drops item 12 of the field magic
// table. Read once from the original tables at the start of a run, so a
// report can say "27 Gale Axe" where the change log says 27.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

enum class NamedKind {
    weapon,
    shield,
    accessory,
    offense_magic,
    defense_magic,
    field_magic,
    consumable,
    gift,
    monster,
};

inline constexpr std::size_t NAMED_KIND_COUNT = 9;

struct GameNames {
    // By kind, then by id. A kind whose table is not in the archive is empty.
    std::array<std::map<std::int64_t, std::string>, NAMED_KIND_COUNT> by_kind;
};

// The name of `id`, or "" when the kind's table holds no record of it.
inline std::string name_of(const GameNames& names, NamedKind kind, std::int64_t id) {
    const auto& table = names.by_kind[static_cast<std::size_t>(kind)];
    const auto found = table.find(id);
    return found == table.end() ? std::string() : found->second;
}
