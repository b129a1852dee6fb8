// The backup, "<archive>.backup": a copy of the archive made before a run.
// When the archive holds tables this tool wrote, the copy gets the recorded
// original tables back, so a backup is never a randomized archive.
#pragma once

#include <string>

// "<archive>.backup", beside the archive.
std::string backup_path(const std::string& archive_path);

// Copies `archive_path` through a temporary file, so an earlier backup
// survives a failed or interrupted copy.
void make_backup(const std::string& archive_path);
