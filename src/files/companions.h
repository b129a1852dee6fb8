// The files that go with an archive: its table record and save journal, which
// belong to the file itself, and its backup, which belongs to the name the
// player gave.
#pragma once

#include <string>
#include <string_view>

// The archive's name and `suffix`, in its folder. A name that would be too
// long for the file system keeps the start of the archive's name and a digest
// of all of it instead.
std::string companion_path(const std::string& archive_path, std::string_view suffix);

// The same beside the file the archive's name leads to: a run through a link
// finds the record and journal that a run through the file's own name left.
std::string companion_of_file(const std::string& archive_path, std::string_view suffix);

// The companion "<suffix>-<number>": the n-th record or journal kept under a
// name of its own, shortened as the others are.
std::string numbered_companion_of_file(const std::string& archive_path, std::string_view suffix, int number);

// The number that ends the file name of `path` after a "-" (no leading zero),
// or 0 when it does not end so.
int number_ending(std::string_view path);
