/*
 * Keeps an archive to one run at a time and clears leftovers before it is written. lock_archive
 * returns the open file the lock was taken on, and prepare_to_write asks for that object, so its
 * sweep comes after the locking.
 */
#include "data/archive_lock.h"

#include <system_error>

#include "data/fatal.h"
#include "data/new_file.h"
#include "data/table_record.h"

ArchiveLock lock_archive(const std::string& archive_path) {
    ArchiveLock lock;
    std::error_code error;
    // Anything but a regular file gives a lock with nothing open, which prepare_to_write skips.
    if (platform::info_at(archive_path, true, error).kind != platform::Kind::regular) return lock;
    lock.file = platform::open_existing(archive_path, platform::Access::read, error);
    if (!lock.file.is_open()) return lock;
    const std::string name = shown_name(archive_path);
    // False without an error means another holder; with one, the locking itself failed.
    if (!platform::try_lock(lock.file, error)) {
        if (error) fatal("cannot lock " + name + ": " + error.message());
        fatal("another run of velmora-randomizer is working on " + name +
              "; nothing was done: start again once it has finished");
    }
    return lock;
}

void prepare_to_write(const ArchiveLock& lock, const std::string& archive_path) {
    if (!lock.file.is_open()) return;
    const std::string name = shown_name(archive_path);
    std::error_code error;
    const platform::FileInfo info = platform::info_of(lock.file, error);
    if (!error && info.links > 1)
        fatal(name + " has " + std::to_string(info.links) +
              " names (hard links), and the record of its original tables would follow only one of them; "
              "copy it to a file of its own and randomize that");
    remove_litter(archive_path);
    const std::string record = table_record_path(archive_path);
    // The first sweep has already covered a record in the archive's own folder.
    if (platform::folder_part_of(record) != platform::folder_part_of(archive_path)) remove_litter(record);
}
