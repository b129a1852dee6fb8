// The names of weapons, shields, accessories, spells, consumables, gifts and
// monsters, read from the archive's original tables with each area's own
// record pattern, also for areas the run leaves alone.
#pragma once

#include "game/game_image.h"
#include "game/record_fields.h"
#include "run/changes.h"
#include "run/game_names.h"

// Every name the original tables hold, from the run's scans of them (made
// here when the table's area has not scanned it yet). A table window the
// archive is too short for gives no names; an id found twice keeps its
// first name.
GameNames read_game_names(const GameImage& image, TableScans& scans);

// Gives the value added last to `change`, an id of `kind` before and after,
// the names of both ids. Where the value counts its ids from another start
// than the kind's table does, `shift` is the difference: id = value - shift.
void name_last_id(RecordChange& change, const GameNames& names, NamedKind kind, std::int64_t shift = 0);
