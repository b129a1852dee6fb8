// One run per archive at a time. Two runs saving one archive at once would
// each check it, each write a journal over the other's, and leave a mix of
// both, which the next run would take for the original tables. So a run
// locks the archive file itself before it reads anything and holds the lock
// until its last file is written; a second run is refused at once and touches
// nothing. The lock is the system's lock on the open file where there is one
// and the archive's lock file (files/lock_file.h), which every build takes.
// Under the lock, the run clears what killed runs left beside the archive:
// temporaries no run holds, and stale lock files.
#pragma once

#include <string>

#include "files/lock_file.h"
#include "platform/platform.h"

struct ArchiveLock {
    platform::File file;  // the system's lock lasts as long as this stays open
    LockFile lock_file;   // released first, as it is declared last
};

// Ends the program when another run holds the archive's lock. An archive
// that cannot be opened is not locked: the step that reads it says why.
ArchiveLock lock_archive(const std::string& archive_path);

// For a pass that may write: ends the program when the archive has more than
// one name (a hard link), since its record could then be missed through the
// other name, and removes what killed runs left beside it.
void prepare_to_write(const ArchiveLock& lock, const std::string& archive_path);
