// The backup, "<archive>.backup": a copy of the archive made before a run.
// When the archive holds tables this tool wrote, the copy gets the recorded
// original tables back, so a backup is never a randomized archive. When the
// tool cannot tell (no record beside the archive, or tables another program
// changed), an existing backup may be the only untouched copy: it is kept.
#pragma once

#include <string>

// "<archive>.backup", beside the archive; a name too long for the file
// system is shortened as the record's is.
std::string backup_path(const std::string& archive_path);

enum class BackupResult {
    made,
    kept_without_record,   // a backup exists and the archive has no record
    kept_tables_replaced,  // a backup exists and the tables are not the recorded ones
};

// Copies `archive_path` through a temporary file, so an earlier backup
// survives a failed or interrupted copy.
BackupResult make_backup(const std::string& archive_path);
