/*
 * Replaces files by way of a temporary in the target's folder, and reads and checks files by name.
 * A NewFile goes through start_new_file, any number of write_new_file calls, finish_new_file and
 * commit_new_file, in that order. A failure up to the rename goes to cannot_write, which undoes
 * the temporary and ends the program; a NewFile dropped before its commit is undone by its
 * destructor. start_new_file and remove_litter both go through lock_temporary, so a run creating a
 * temporary and a run cleaning up cannot both claim it.
 */
#include "files/new_file.h"

#include <system_error>
#include <utility>

#include "base/fatal.h"
#include "base/text_codes.h"
#include "game/game_image.h"

namespace {

constexpr std::string_view TEMPORARY_PREFIX = ".velmora-";
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";
// A 32-bit token fills exactly eight hex digits. temporary_name passes the same width to
// append_hex; should the two differ, is_temporary_name no longer recognises the names made here.
constexpr std::size_t TOKEN_DIGITS = 8;

std::string reason_of(std::errc code) { return std::make_error_code(code).message(); }

[[noreturn]] void cannot_write(NewFile& file, const std::string& reason, std::string_view after = {}) {
    const std::string message = "cannot write " + shown_name(file.target) + ": " + reason + std::string(after);
    std::error_code ignored;
    // Closing lets go of the system's lock, but the lock file is held until the temporary is gone,
    // so no cleaning run can claim it in between.
    platform::close(file.file, ignored);
    if (!file.temporary.empty()) platform::remove_file(file.temporary, ignored);
    // An empty name tells the destructor that nothing is left to remove.
    file.temporary.clear();
    release_lock_file(file.lock);
    fatal(message);
}

std::string temporary_name(const std::string& target, std::uint32_t token) {
    // Staying in the target's folder lets the later rename replace the target without crossing
    // file systems.
    std::string name(platform::folder_part_of(target));
    name += TEMPORARY_PREFIX;
    append_hex(name, token, 8);
    name += TEMPORARY_SUFFIX;
    return name;
}

// Whether the open file still has `name`: a run cleaning up litter may have
// removed a temporary between its creation and its lock.
bool still_named(const platform::File& file, const std::string& name) {
    std::error_code error;
    const platform::FileInfo opened = platform::info_of(file, error);
    // The first test of error covers the open file; the last covers the lookup by name, which has
    // run by then.
    return !error && platform::same_file_info(opened, platform::info_at(name, false, error)) && !error;
}

// Both locks of the temporary open as `file` under `name`, the system's and
// its lock file, each of which another run may hold; then the name is checked
// again. False, with no error, when another run holds one of them or has
// taken the temporary away.
bool lock_temporary(const platform::File& file, const std::string& name, LockFile& lock,
                    std::error_code& error) {
    if (!platform::try_lock(file, error)) return false;
    std::string lock_path;
    if (take_lock_file(name, lock, lock_path, error) != LockTaken::locked) return false;
    // Checked only with both locks held: a cleaning run needs the same two before it removes
    // anything, so it can no longer take the name away after this.
    if (still_named(file, name)) return true;
    release_lock_file(lock);
    return false;
}

}  // namespace

// The source's temporary is emptied explicitly, because a moved-from string may keep its text and
// the source's destructor would then remove the file now owned here.
NewFile::NewFile(NewFile&& other) noexcept
    : target(std::move(other.target)),
      temporary(std::exchange(other.temporary, {})),
      file(std::move(other.file)),
      lock(std::move(other.lock)),
      committed(other.committed) {}

// The lock file goes after the body, once the temporary is removed.
NewFile::~NewFile() {
    // A commit leaves the old name in temporary, so the flag is what keeps the destructor away
    // from it.
    if (committed || temporary.empty()) return;
    std::error_code ignored;
    platform::close(file, ignored);
    platform::remove_file(temporary, ignored);
}

NewFile start_new_file(const std::string& target) {
    NewFile file;
    file.target = target;
    std::error_code error;
    // A name already taken, by another run or anyone else, is never reused.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string name = temporary_name(target, static_cast<std::uint32_t>(platform::random_bits()));
        platform::File created = platform::create_new(name, error);
        if (!created.is_open()) {
            // Only a taken name is worth another token; other errors end the search.
            if (error != std::errc::file_exists) break;
            continue;
        }
        if (!lock_temporary(created, name, file.lock, error)) {
            // A real locking error, not a lost race. file.temporary is still empty, so
            // cannot_write would not remove this name; it has to be done here.
            if (error) {
                std::error_code ignored;
                platform::remove_file(name, ignored);
                break;
            }
            continue;  // taken away as litter before it was locked: it is gone
        }
        file.file = std::move(created);
        file.temporary = name;
        return file;
    }
    // The error can be clear when the last attempt lost its temporary to another run, so a reason
    // is supplied.
    cannot_write(file, error ? error.message() : reason_of(std::errc::file_exists));
}

void write_new_file(NewFile& file, std::int64_t offset, std::span<const std::uint8_t> bytes) {
    std::error_code error;
    if (!platform::write_at(file.file, offset, bytes, error)) cannot_write(file, error.message());
}

// Call it after the last write and before the commit, which ignores errors from closing and so
// could not report bytes that never reached the disk.
void finish_new_file(NewFile& file) {
    std::error_code error;
    if (!platform::flush_to_disk(file.file, error)) cannot_write(file, error.message());
}

void commit_new_file(NewFile& file, std::string_view after_failure) {
    std::error_code error;
    if (!platform::replace_file(file.temporary, file.target, error))
        cannot_write(file, error.message(), after_failure);
    // Set right after the rename, before the folder flush that can still fail.
    file.committed = true;
    // Flushed before: closing now can only let go of the lock.
    std::error_code ignored;
    platform::close(file.file, ignored);
    release_lock_file(file.lock);
    // The target already has its new contents here, so there is no temporary for cannot_write to
    // undo; only the durability of the rename is in doubt.
    if (!platform::flush_folder_of(file.target, error))
        fatal("cannot write " + shown_name(file.target) + ": " + error.message() + std::string(after_failure));
}

NewFile prepare_new_file(const std::string& target, std::span<const std::uint8_t> bytes) {
    NewFile file = start_new_file(target);
    write_new_file(file, 0, bytes);
    finish_new_file(file);
    return file;
}

bool is_temporary_name(std::string_view name) {
    // 9 + 8 + 4 = 21 characters. Testing the length first also keeps the later substr calls within
    // the name. ".velmora-0a1b2c3d.tmp" passes, while capitals in the token fail.
    const std::size_t length = TEMPORARY_PREFIX.size() + TOKEN_DIGITS + TEMPORARY_SUFFIX.size();
    if (name.size() != length || name.substr(0, TEMPORARY_PREFIX.size()) != TEMPORARY_PREFIX ||
        name.substr(length - TEMPORARY_SUFFIX.size()) != TEMPORARY_SUFFIX)
        return false;
    for (const char c : name.substr(TEMPORARY_PREFIX.size(), TOKEN_DIGITS))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Takes any path in the folder, not the folder itself. A temporary that cannot be opened, checked
// or locked is skipped without a message.
void remove_litter(const std::string& path) {
    const std::string folder(platform::folder_part_of(path));
    std::error_code error;
    for (const std::string& name : platform::folder_entries(folder, error)) {
        if (is_lock_file_name(name)) remove_stale_lock_file(folder + name);
        if (!is_temporary_name(name)) continue;
        const std::string temporary = folder + name;
        // Only a regular file that no living run of any build holds: the
        // locks are taken before the name is checked, so a run that has just
        // made it keeps it. Its lock file, stale or this run's, goes with it.
        platform::File file = platform::open_own_file(temporary, platform::Access::read, error);
        if (!file.is_open() || platform::info_of(file, error).kind != platform::Kind::regular || error) continue;
        LockFile lock;
        if (!lock_temporary(file, temporary, lock, error)) continue;
        platform::remove_file(temporary, error);
    }
}

Bytes read_whole_file(const std::string& path) {
    require_regular_file(path, "read");
    std::error_code error;
    platform::File file = platform::open_existing(path, platform::Access::read, error);
    if (!file.is_open()) fatal("cannot read " + shown_name(path) + ": " + error.message());
    const std::int64_t size = platform::size_of(file, error);
    // 32-bit WebAssembly cannot hold a file of 4 GiB: it is refused, not cut short.
    if (!error && !std::in_range<std::size_t>(size)) error = std::make_error_code(std::errc::file_too_large);
    Bytes bytes(error ? 0 : static_cast<std::size_t>(size));
    if (!error) {
        const std::size_t got = platform::read_at(file, 0, bytes, error);
        // A file that shrinks after its size was taken gives a short read, which counts as a
        // failure.
        if (!error && got != bytes.size()) error = std::make_error_code(std::errc::io_error);
    }
    if (error) fatal("cannot read " + shown_name(path) + ": " + error.message());
    return bytes;
}

std::optional<Bytes> read_own_file(const std::string& path, std::int64_t largest_size, std::string_view advice) {
    const std::string failed = "cannot read " + shown_name(path) + ": ";
    std::error_code error;
    platform::FileInfo info = platform::info_at(path, false, error);
    if (error) fatal(failed + error.message());
    // A missing file gives nullopt; an empty one gives empty Bytes, so callers can tell them
    // apart.
    if (info.kind == platform::Kind::missing) return std::nullopt;
    platform::File file;
    // Anything but a regular file is left unopened and refused by the kind tests below, which also
    // judge the fresh info of an opened file.
    if (info.kind == platform::Kind::regular) {
        file = platform::open_own_file(path, platform::Access::read, error);
        if (!file.is_open()) fatal(failed + error.message());
        info = platform::info_of(file, error);  // what was opened, should the name have changed
        if (error) fatal(failed + error.message());
    }
    if (info.kind == platform::Kind::folder)
        fatal(failed + reason_of(std::errc::is_a_directory) + std::string(advice));
    if (info.kind != platform::Kind::regular)
        fatal(shown_name(path) + " is not a regular file" + std::string(advice));
    // Tested before the buffer is allocated, so an oversized file costs no memory. A size equal to
    // largest_size is accepted.
    if (info.size > largest_size)
        fatal(shown_name(path) + " is " + std::to_string(info.size) + " bytes long, far too long for a file of this tool" +
              std::string(advice));
    Bytes bytes(static_cast<std::size_t>(info.size));
    const std::size_t got = platform::read_at(file, 0, bytes, error);
    if (!error && got != bytes.size()) error = std::make_error_code(std::errc::io_error);
    if (error) fatal(failed + error.message());
    return bytes;
}

bool paths_name_one_file(const std::string& a, const std::string& b) {
    // Two error codes, because the arguments below may be evaluated in either order and one lookup
    // could overwrite the other's error.
    std::error_code error_a, error_b;
    return platform::same_file_info(platform::info_at(a, true, error_a), platform::info_at(b, true, error_b)) &&
           !error_a && !error_b;
}

bool paths_name_one_place(const std::string& a, const std::string& b) {
    if (paths_name_one_file(a, b)) return true;
    std::error_code error_a, error_b;
    // Reached also when neither file exists yet, where only the full names can be compared.
    const std::string full_a = platform::full_path(a, error_a), full_b = platform::full_path(b, error_b);
    return !error_a && !error_b && platform::same_name(full_a, full_b);
}

void require_writable_name(const std::string& path) {
    const std::string failed = "cannot write " + shown_name(path) + ": ";
    // Comes before any system call: those take names that end at the first NUL, so a shortened
    // name would be checked instead.
    if (path.find('\0') != std::string::npos) fatal(failed + "a file name cannot hold a NUL byte");
    // A path that ends in a separator has no file name and can only mean a folder.
    if (platform::file_name_of(path).empty()) fatal(failed + reason_of(std::errc::is_a_directory));
    std::error_code error;
    const platform::FileInfo info = platform::info_at(path, false, error);
    if (error) fatal(failed + error.message());
    if (info.kind == platform::Kind::folder) fatal(failed + reason_of(std::errc::is_a_directory));
    // A missing file passes both kind tests, since the name may be one still to be created.
    if (info.kind == platform::Kind::other) fatal(failed + "not a regular file");
    if (!platform::name_fits(path)) fatal(failed + reason_of(std::errc::filename_too_long));
    if (!platform::may_replace(path, error)) fatal(failed + reason_of(std::errc::operation_not_permitted));
}
