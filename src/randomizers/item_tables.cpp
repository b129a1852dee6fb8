#include "randomizers/item_tables.h"

#include "data/generator.h"

// Not built yet: no table is known, so every item id comes back as 0.
std::int64_t get_random_item(Generator& generator, std::int64_t table_id) {
    (void)generator;
    (void)table_id;
    return 0;
}
