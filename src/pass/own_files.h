// The files the tool keeps beside an archive, by their names: what a front
// end that tidies the archive's folder (the web page, after a browser that
// ended mid-write) may take for the tool's own.
#pragma once

#include <string>

// Whether `path`, in the archive's folder, names the archive, its record or a
// record kept beside it, its journal or one set aside, its backup, or one of
// the tool's temporaries or lock files.
bool is_own_file(const std::string& archive_path, const std::string& path);
