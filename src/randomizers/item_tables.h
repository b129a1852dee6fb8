// The game's item tables: an item is stored as its id and the number of the
// table it belongs to. random_item draws a new id for a table number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "run/game_names.h"

struct Generator;

// A random id of item table `table_id`, in at most one generator call. Tables
// 131 and 132 and every number without a table give 0 and draw nothing.
std::int64_t random_item(Generator& generator, std::int64_t table_id);

// What the items of a table are, for their names: weapons, shields,
// accessories, consumables or one of the three kinds of magic. Tables 4 and
// 128 to 135 hold items of no table the tool reads, and have no kind.
std::optional<NamedKind> item_table_kind(std::int64_t table_id);

// The table's kind as a title, "Field Magic"; "" for a table without a kind.
std::string_view item_table_title(std::int64_t table_id);
