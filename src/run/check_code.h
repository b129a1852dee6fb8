// The check code: four words that racers compare to know they hold the same
// randomized game. They are the first four bytes of the SHA-512 digest of the
// table windows, one word a byte, so the same tables give the same words on
// every platform and any change to a table changes them (but for a chance of
// one in four billion).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/file_format.h"
#include "game/game_image.h"

// "amber-falcon-river-stone" for a digest of the tables.
std::string check_code(const Digest& tables_digest);

// The check code of the image's tables as `which` holds them: &HeldWindow::as_written
// for what a run writes, &HeldWindow::loaded for the archive as it is.
std::string check_code(const GameImage& image, Bytes HeldWindow::*which);

// The word that a byte of the digest stands for.
std::string_view check_code_word(std::uint8_t byte);
