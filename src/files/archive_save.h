// Saving a run into the archive so that no crash, kill or failed write can
// leave it half old and half new:
//
//   1. the new table record is written under a temporary name and flushed;
//   2. the journal takes the archive's bytes about to be overwritten, old and
//      new, and the record as it was, and reaches the disk;
//   3. the new record takes its name;
//   4. the changed stretches are written into the archive, which is flushed;
//   5. the journal is removed.
//
// Until step 5 the journal can put everything back (save_journal.h), and a
// failure puts it back at once. A folder that cannot take the record or the
// journal, or a record that cannot be replaced, stops the save before the
// archive is touched.
#pragma once

#include <string>

#include "game/game_image.h"

// The bytes to write are the run's original tables plus its writes; every
// stretch that differs from what the file holds now is written, so a run
// that changed nothing restores the original tables. The file at
// `archive_path` must still be the one that was loaded (same date, length and
// table bytes). The record in image.record_to_keep is kept first, as a new
// file; its name is returned ("" when there is none).
std::string save_game_image(const GameImage& image, const std::string& archive_path);
