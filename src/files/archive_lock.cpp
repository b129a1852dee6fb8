/*
 * Takes two locks on an archive, first the system's on the open file and then the lock file, and
 * returns both in one ArchiveLock, which the caller must keep alive while it works.
 * prepare_to_write needs that lock: it refuses an archive with several hard links, then clears
 * leftovers. An archive that could not be opened gives an ArchiveLock whose file is not open.
 */
#include "files/archive_lock.h"

#include <system_error>

#include "base/fatal.h"
#include "files/new_file.h"
#include "files/table_record.h"

namespace {

// The refusal names the lock file, which a run that was killed on another
// machine (a shared folder) leaves for good.
[[noreturn]] void refuse(const std::string& archive_path, const std::string& lock_path) {
    std::string message = "another run of velmora-randomizer is working on " + shown_name(archive_path) +
                          "; nothing was done: start again once it has finished";
    if (!lock_path.empty()) {
        std::error_code error;
        const std::string archive_folder = platform::full_path(archive_path, error);
        // A lock file in the archive's own folder is shown by name alone; one elsewhere, or any
        // when the full path cannot be found, is shown with its whole path.
        const bool beside = !error && platform::same_name(platform::folder_part_of(archive_folder),
                                                          platform::folder_part_of(lock_path));
        message += "; if no run is working on it, remove " +
                   shown_name(beside ? platform::file_name_of(lock_path) : std::string_view(lock_path)) +
                   (beside ? " beside it" : "");
    }
    fatal(message);
}

}  // namespace

ArchiveLock lock_archive(const std::string& archive_path) {
    ArchiveLock lock;
    std::error_code error;
    if (platform::info_at(archive_path, true, error).kind != platform::Kind::regular) return lock;
    lock.file = platform::open_existing(archive_path, platform::Access::read, error);
    const std::string name = shown_name(archive_path);
    // On Windows, where a program may hold a file for itself; the open has
    // waited a few seconds for it already.
    if (platform::held_by_another_program(error))
        fatal("another program is using " + name + "; close it and start again; nothing was changed");
    if (!lock.file.is_open()) return lock;
    if (!platform::try_lock(lock.file, error)) {
        // try_lock also returns false without an error, which means that another run holds the
        // lock.
        if (error) fatal("cannot lock " + name + ": " + error.message());
        std::error_code ignored;
        refuse(archive_path, platform::keeps_lock_files() ? lock_file_path(archive_path, ignored) : "");
    }
    std::string lock_path;
    switch (take_lock_file(archive_path, lock.lock_file, lock_path, error)) {
        case LockTaken::locked: break;
        // No break is needed here or below, as refuse and fatal do not return.
        case LockTaken::held_by_another: refuse(archive_path, lock_path);
        case LockTaken::failed: fatal("cannot lock " + name + ": " + error.message());
    }
    return lock;
}

void prepare_to_write(const ArchiveLock& lock, const std::string& archive_path) {
    // Without the lock, another run could still be using the temporaries, so nothing is cleared.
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
    // When the archive is reached through a link, the record lies beside the file it leads to, in
    // a folder the first call did not clear.
    if (platform::folder_part_of(record) != platform::folder_part_of(archive_path)) remove_litter(record);
}
