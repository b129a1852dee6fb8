/*
 * Makes the copy through a temporary file and gives it the backup's name only at the end. The
 * image is loaded and its table history settled first, because the history decides both whether a
 * file already at that name must stay and whether the copy needs its tables put back.
 * Interruptions are held from just before the new file is started until after the commit.
 */
#include "files/backup.h"

#include <optional>
#include <system_error>

#include "base/fatal.h"
#include "base/text_codes.h"
#include "files/companions.h"
#include "files/new_file.h"
#include "files/table_record.h"
#include "game/game_image.h"
#include "platform/platform.h"

std::string backup_path(const std::string& archive_path) { return companion_path(archive_path, ".backup"); }

BackupResult make_backup(const std::string& archive_path, const TableChoice& choice) {
    // The archive is read, and its record checked, before anything is created.
    GameImage image = load_game_image(archive_path);
    const TableHistory history = start_from_original_tables(image, choice);
    const bool randomized = history == TableHistory::randomized_before || history == TableHistory::restored_over;
    const std::string target = backup_path(archive_path);
    std::error_code error;
    if (history == TableHistory::no_record || history == TableHistory::adopted) {
        const platform::FileInfo kept = platform::info_at(target, true, error);
        // A file of another length cannot be a copy: no backup is said to exist that does not.
        if (kept.kind == platform::Kind::regular && kept.size != image.file_size)
            fatal(shown_name(target) + " is not a copy of " + shown_name(archive_path) + " (it is " +
                  with_thousands(kept.size) + " bytes); move it away to make a backup");
        // Whatever stands at the name, even something other than a regular file, ends the call
        // here, so with these two histories the copy goes ahead only onto a free name. A regular
        // file gets this far on its length alone; its bytes are not compared.
        if (kept.kind != platform::Kind::missing)
            return history == TableHistory::no_record ? BackupResult::kept_without_record
                                                      : BackupResult::kept_tables_replaced;
    }
    require_writable_name(target);
    const platform::File archive = platform::open_existing(archive_path, platform::Access::read, error);
    if (!archive.is_open()) fatal("cannot read " + shown_name(archive_path) + ": " + error.message());

    // Ctrl-C stops the copy between two pieces, and the partial copy goes
    // with it, before the program ends as it would have.
    platform::HeldInterruptions held;
    std::optional<NewFile> backup = start_new_file(target);
    const auto stop_if_asked = [&backup] {
        if (!platform::interruption_requested()) return;
        backup.reset();
        platform::release_interruptions();
    };
    switch (platform::copy_file_data(archive, backup->file, error)) {
        case platform::CopyResult::copied: break;
        case platform::CopyResult::interrupted: stop_if_asked(); break;
        case platform::CopyResult::read_failed: fatal("cannot read " + shown_name(archive_path) + ": " + error.message());
        case platform::CopyResult::write_failed: {
            const std::string reason = error.message();
            backup.reset();
            fatal("cannot write " + shown_name(target) + ": " + reason);
        }
    }
    // The copy has the archive's current bytes, so with these two histories each window present in
    // the image is overwritten at its own offset with its original bytes. This happens while the
    // file is still temporary; with the other histories the copied tables stay as they are.
    if (randomized)
        for (const HeldWindow& window : image.windows)
            if (window.present) write_new_file(*backup, window.offset, window.original);
    finish_new_file(*backup);
    // Asked again because Ctrl-C may have come during the table writes or the finishing, after the
    // copy loop last looked. Past the commit there is no temporary file left to drop.
    stop_if_asked();
    commit_new_file(*backup);
    platform::release_interruptions();
    return BackupResult::made;
}
