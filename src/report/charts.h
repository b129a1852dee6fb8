// The report's charts, drawn as inline SVG when the page is made: they need
// no script, and print as they look. Each chart is one <svg> whose <title>
// names it and whose <desc> says in words what it shows.
#pragma once

#include <string>
#include <vector>

#include "run/changes.h"

// Appends every chart of one table, whose columns are `columns`:
// - the spread of each amount (price, stat) before and after, as box plots;
// - for shop stock, how many slots hold each id, before and after;
// - for item drops whose item tables changed, how many items come from each
//   item table, before and after;
// - for drop chances, a histogram of the chances before and after.
// A table with no records, or nothing of these, gets no chart. Returns the
// number of charts appended.
int append_table_charts(std::string& out, const TableChanges& table,
                        const std::vector<std::string>& columns);
