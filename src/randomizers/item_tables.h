// The game's item tables: an item is stored as its id and the number of the
// table it belongs to. random_item draws a new id for a table number.
#pragma once

#include <cstdint>

struct Generator;

// A random id of item table `table_id`, in at most one generator call. Tables
// 131 and 132 and every number without a table give 0 and draw nothing.
std::int64_t random_item(Generator& generator, std::int64_t table_id);
