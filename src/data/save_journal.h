// The save journal, "<archive>.velmora-journal": before a save writes into
// the archive, the journal takes the bytes that are about to be overwritten
// and the table record as it was, and reaches the disk. Should the save be
// cut short (a crash, a kill, a power loss), the next start plays the journal
// back and the archive and its record are exactly as they were before that
// save. A journal that was itself cut short was never complete, so the
// archive was not yet touched: it is simply removed.
//
// The file: "VLMRJNL\0", a 32-bit format version, the archive's length, the
// stretches (offset, length, bytes), then whether a record existed and its
// bytes, sealed by the SHA-512 of all that.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/game_image.h"

struct Stretch {
    std::int64_t offset = 0;
    Bytes bytes;
};

std::string save_journal_path(const std::string& archive_path);

// Writes the journal and flushes it and its folder to the disk.
void write_save_journal(const std::string& archive_path, std::int64_t archive_size,
                        const std::vector<Stretch>& before, const std::optional<Bytes>& record);

// Removes the journal once the save is complete, durably.
void remove_save_journal(const std::string& archive_path);

// Whether a save of the archive was cut short and its journal waits.
bool save_journal_exists(const std::string& archive_path);

// Puts the archive and its record back as they were before an interrupted
// save; true when it did. Ends the program when a journal is there but cannot
// be played back.
bool play_back_save_journal(const std::string& archive_path);
