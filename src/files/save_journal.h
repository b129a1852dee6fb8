// The save journal, "<archive>.velmora-journal": before a save touches the
// archive or its record, the journal takes the bytes of every stretch the
// save is about to write, as they are and as they will be, and the table
// record as it was, and reaches the disk. Should the save be cut short (a
// crash, a kill, a power loss), the next start plays the journal back and
// the archive and its record are exactly as they were before that save. A
// journal that was itself cut short was never complete, so nothing else was
// touched yet: it is simply removed.
//
// A journal is played back only onto what its save left: every byte of every
// stretch must hold either its old or its new value, whatever the archive's
// length. An archive put back from a copy since, or another archive under the
// same name, holds other bytes: then the journal is set aside under a name of
// its own, and the archive is left as it is. A failed read proves nothing:
// the program ends and the journal stays for the next start.
//
// The file: "VLMRJNL\0", a 32-bit format version, the archive's length, the
// stretches (offset, length, old bytes, new bytes), then whether a record
// existed and its bytes, sealed by the checksum of all that (format 3).
// Earlier versions wrote format 2, sealed by the SHA-512 instead, and format
// 1, which has no new bytes: it is played back only when the tables it gives
// are ones its record knows. Both are still played back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/game_image.h"

// Views of bytes held elsewhere (the image's windows, a journal file read
// whole), which outlive the stretch.
struct Stretch {
    std::int64_t offset = 0;
    std::span<const std::uint8_t> before;  // as the archive holds it before the save
    std::span<const std::uint8_t> after;   // as the save writes it
};

std::string save_journal_path(const std::string& archive_path);

// Where a journal that cannot be played back is kept; "-2", "-3", ... are
// added when that name is taken, shortened as the record's name is.
std::string set_aside_journal_path(const std::string& archive_path);

// The numbered set-aside name with the number (2 or more) that ends the file
// name of `name`, or "" when it ends in none.
std::string numbered_set_aside_path_like(const std::string& archive_path, const std::string& name);

// Writes the journal, as a new file, and flushes it and its folder to the disk.
void write_save_journal(const std::string& archive_path, std::int64_t archive_size,
                        const std::vector<Stretch>& stretches, const std::optional<Bytes>& record);

// Removes the journal once the save is complete, durably, after making it
// unplayable.
void remove_save_journal(const std::string& archive_path);

// Whether anything stands at the journal's name: a save was cut short.
bool save_journal_exists(const std::string& archive_path);

struct Recovery {
    enum What { nothing, played_back, set_aside } what = nothing;
    std::string set_aside_as;  // the journal's new name
    std::string why;           // why it could not be played back
};

// Puts the archive and its record back as they were before an interrupted
// save, or sets the journal aside when the archive no longer holds what that
// save left. Ends the program when a journal is there but cannot be read, or
// the archive cannot be written.
Recovery recover_interrupted_save(const std::string& archive_path);
