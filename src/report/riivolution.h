// A run as a Riivolution patch: the player's untouched disc stays as it is,
// and Riivolution on the console, or Dolphin, lays the changed stretches of
// GAME.PAC over it while the game boots. The patch's files, by their names
// inside the patch folder (the SD card's root):
//
//   riivolution/velmora-<check words>.xml   which stretches go where
//   velmora/<check words>/<offset>.bin       one table window each, as the
//                                            run leaves it
//   velmora-<check words>.json               Dolphin's game-mod descriptor,
//                                            when a disc image is named
//
// The stretches are what the run changed against its original tables, which
// the untouched disc holds, not against the archive as it is now: a patch
// made from an archive randomized before gives the same game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_image.h"

// The XML's section, the same in every seed's patch: a seed is an option in it.
inline constexpr std::string_view PATCH_SECTION_NAME = "Velmora Randomizer";

struct PatchRequest {
    std::string game_id;          // 4 or 6 of A-Z and 0-9, checked by game_id_problem
    std::string disc_path;        // GAME.PAC on the disc, checked by disc_path_problem
    std::string disc_image;       // for the descriptor's base file; empty: no descriptor
    std::string settings_string;  // for the XML's comment
    std::string seed;
    std::string check_code;  // the run's, which names the patch's files
};

struct PatchFile {
    std::string name;  // inside the patch folder, forward slashes
    Bytes bytes;
};

// A stretch of GAME.PAC that the patch lays over the disc's, from a multiple
// of 4, inside one table window.
struct PatchStretch {
    std::int64_t window = 0;  // the offset of its window
    std::int64_t offset = 0;
    std::int64_t length = 0;
};

// The bytes the run changed in the table windows, each changed byte widened
// to the 4 bytes from a multiple of 4 around it (within its window), with
// stretches that then touch made one, in the windows' order. Riivolution and
// Dolphin drop the two low bits of a patch's offset.
std::vector<PatchStretch> patch_stretches(const GameImage& image);

// Every file of the run's patch, in the order to write them: each after the
// files it names, so a patch cut short is never found half made.
std::vector<PatchFile> riivolution_patch(const GameImage& image, const PatchRequest& request);

// What is wrong with a game id or a disc path, in a few words for a usage
// error, or "" when it can go into the patch.
std::string game_id_problem(std::string_view game_id);
std::string disc_path_problem(std::string_view disc_path);

// The disc path taken when nothing tells where GAME.PAC lies on the disc:
// "/" and `archive_name`, at the disc's top; and the line that says so.
std::string disc_top_path(std::string_view archive_name);
std::string disc_top_note(std::string_view shown_archive, std::string_view disc_path);

// GAME.PAC's path on the disc when its real path on this machine has a folder
// named "files" above it, as disc extractors lay a disc out: "/" and what
// follows the last such folder. Nothing otherwise.
std::optional<std::string> disc_path_under_files(std::string_view real_path);
