/*
 * Judges a path by its name alone: first by the patterns of temporaries and lock files, then
 * against the paths derived from the archive's own.
 */
#include "pass/own_files.h"

#include "files/backup.h"
#include "files/lock_file.h"
#include "files/new_file.h"
#include "files/save_journal.h"
#include "files/table_record.h"
#include "platform/platform.h"

bool is_own_file(const std::string& archive_path, const std::string& path) {
    const std::string_view name = platform::file_name_of(path);
    if (is_temporary_name(name) || is_lock_file_name(name)) return true;
    const std::string files[] = {archive_path,
                                 table_record_path(archive_path),
                                 kept_record_path_like(archive_path, path),
                                 save_journal_path(archive_path),
                                 set_aside_journal_path(archive_path),
                                 numbered_set_aside_path_like(archive_path, path),
                                 backup_path(archive_path)};
    for (const std::string& file : files)
        if (!file.empty() && file == path) return true;
    return false;
}
