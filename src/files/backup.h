// The backup, "<archive>.backup": a copy of the archive made before a run.
// When the archive holds tables this tool wrote, the copy gets the recorded
// original tables back, so a backup is never a randomized archive. When the
// tool cannot tell (no record beside the archive, or tables taken as they are
// with --adopt-tables), an existing backup may be the only untouched copy: it
// is kept.
#pragma once

#include <string>

#include "files/table_record.h"

// "<archive>.backup", beside the archive; a name too long for the file
// system is shortened as the record's is.
std::string backup_path(const std::string& archive_path);

enum class BackupResult {
    made,
    kept_without_record,   // a backup exists and the archive has no record
    kept_tables_replaced,  // a backup exists and the tables were adopted as the original ones
};

// Copies `archive_path` through a temporary file, so an earlier backup
// survives a failed or interrupted copy. `choice` as for the run that follows.
// A kept backup of another length than the archive ends the program.
BackupResult make_backup(const std::string& archive_path, const TableChoice& choice);
