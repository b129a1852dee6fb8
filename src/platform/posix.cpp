// The POSIX part of the platform layer: Linux, the BSDs, macOS.
#ifndef _WIN32

#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <memory>

#ifdef __EMSCRIPTEN__
#include "platform/node.h"
#endif

namespace platform {

namespace {

// Codes go into the generic category so that they compare equal to std::errc values. Call it
// straight after the failing call: errno is one shared slot, and another library call in between
// may overwrite it.
std::error_code last_error() { return {errno, std::generic_category()}; }

#ifdef __EMSCRIPTEN__

// Under Node.js these go to Node's fs (node.h): Emscripten's own keep only
// the low 32 bits of an offset, and its fsync flushes nothing.
ssize_t read_some(int fd, void* bytes, std::size_t count, std::int64_t offset) {
    return node::read_at(fd, bytes, count, offset);
}

ssize_t write_some(int fd, const void* bytes, std::size_t count, std::int64_t offset) {
    return node::write_at(fd, bytes, count, offset);
}

int set_length(int fd, std::int64_t size) { return node::set_length(fd, size); }

int sync_to_disk(int fd) { return node::sync_to_disk(fd); }

// Node's one flush serves both cases here, so flush_data_to_disk does the same work as
// flush_to_disk in this build.
int sync_data_to_disk(int fd) { return node::sync_to_disk(fd); }

#else

// pread and pwrite carry their own offset and leave the descriptor's position alone. That is why
// next_data may move the position with lseek without disturbing a read or a write.
ssize_t read_some(int fd, void* bytes, std::size_t count, std::int64_t offset) {
    return ::pread(fd, bytes, count, static_cast<off_t>(offset));
}

ssize_t write_some(int fd, const void* bytes, std::size_t count, std::int64_t offset) {
    return ::pwrite(fd, bytes, count, static_cast<off_t>(offset));
}

// ftruncate works both ways: a smaller size cuts the file off, a larger one adds bytes that read
// as zeros.
int set_length(int fd, std::int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)); }

int sync_to_disk(int fd) { return ::fsync(fd); }

#ifdef __linux__
// fdatasync leaves out metadata that a later read does not need, such as the modification time,
// and so can save a disk write.
int sync_data_to_disk(int fd) { return ::fdatasync(fd); }
#else
int sync_data_to_disk(int fd) { return ::fsync(fd); }
#endif

#endif

// The opens in this part come through here. On failure the File comes back closed (fd -1) with
// `error` set. O_CLOEXEC keeps the descriptor out of programs started later, and the mode 0666,
// narrowed by the umask, counts only when the flags hold O_CREAT.
File open_file(const std::string& path, int flags, std::error_code& error) {
    File file;
    if (holds_nul(path, error)) return file;
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = last_error();
        return file;
    }
    file.fd = fd;
    error.clear();
    return file;
}

// The folder in a form that system calls take: "GAME.PAC" gives ".", since an empty path would
// fail, and "dir/GAME.PAC" gives "dir/" with its separator kept.
std::string folder_of(const std::string& path) {
    const std::string folder(folder_part_of(path));
    return folder.empty() ? "." : folder;
}

// Kind::link can come only from an lstat: stat and fstat describe what a link leads to.
FileInfo info_from(const struct stat& status) {
    FileInfo info;
    if (S_ISREG(status.st_mode)) info.kind = Kind::regular;
    else if (S_ISDIR(status.st_mode)) info.kind = Kind::folder;
    else if (S_ISLNK(status.st_mode)) info.kind = Kind::link;
    else info.kind = Kind::other;
    info.size = static_cast<std::int64_t>(status.st_size);
    info.device = static_cast<std::uint64_t>(status.st_dev);
    info.index = static_cast<std::uint64_t>(status.st_ino);
    // Seconds and nanoseconds become one count of nanoseconds, the unit of time_now and
    // MODIFIED_UNITS_PER_SECOND: 2 s and 5 ns give 2'000'000'005. The cast comes first so that the
    // product is computed in 64 bits.
    info.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    info.links = static_cast<std::uint64_t>(status.st_nlink);
    return info;
}

// The signal waiting to be acted on, 0 for none. A handler may interrupt the program anywhere, and
// this is the type that it may write portably. A second signal overwrites the first, so the latest
// one is raised at release.
volatile std::sig_atomic_t held_signal = 0;

// Does nothing but store the number, as hardly anything else is allowed inside a signal handler.
void hold_signal(int number) { held_signal = number; }

using Handler = void (*)(int);
constexpr int HELD_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
// Runs parallel to HELD_SIGNALS, index for index, and has meaning only while `holding` is true.
Handler previous_handlers[std::size(HELD_SIGNALS)];
// A flag and not a counter: a second hold changes nothing, and the first release ends the holding
// however many holds came before it.
bool holding = false;

}  // namespace

FileInfo info_at(const std::string& path, bool follow_links, std::error_code& error) {
    if (holds_nul(path, error)) return {};
    struct stat status {};
    // For a link to nowhere the two differ: stat fails with ENOENT and the answer is
    // Kind::missing, while lstat finds the link itself and gives Kind::link.
    const int result = follow_links ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
    if (result != 0) {
        // ENOTDIR means that an earlier part of the path is not a folder, so nothing can stand at
        // the full path either.
        if (errno == ENOENT || errno == ENOTDIR) {
            error.clear();
            return {};
        }
        error = last_error();
        return {};
    }
    error.clear();
    return info_from(status);
}

std::string resolved_path(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return {};
    // Given a null buffer, realpath allocates the result with malloc, so it must go back through
    // std::free and not delete. It fails unless the whole path exists, which is why full_path
    // resolves only the folder.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
        error = last_error();
        return {};
    }
    error.clear();
    return resolved.get();
}

std::string full_path(const std::string& path, std::error_code& error) {
    const std::string folder = resolved_path(folder_of(path), error);
    if (error) return {};
    // The root is the one resolved folder that ends in a slash: without this case "/GAME.PAC"
    // would become "//GAME.PAC" and fail a comparison by same_name. If the last part is itself a
    // link, it is not followed.
    return (folder == "/" ? "" : folder) + "/" + std::string(file_name_of(path));
}

bool same_name(std::string_view a, std::string_view b) { return a == b; }

bool name_fits(const std::string& path) {
    const std::string folder = folder_of(path);
    errno = 0;
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf answers -1 both for "no limit" and for a failure, such as a folder that does not
    // exist; either way 255 is assumed. The limit counts bytes and not letters: 128 letters of two
    // UTF-8 bytes each make 256 and do not fit.
    const std::size_t limit = longest > 0 ? static_cast<std::size_t>(longest) : 255;
    return file_name_of(path).size() <= limit;
}

bool may_replace(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return false;
    struct stat target {}, folder {};
    // lstat and not stat, because a rename replaces a link itself and not the file it leads to, so
    // the link's owner is the one that counts.
    if (::lstat(path.c_str(), &target) != 0) {
        error.clear();
        return true;  // nothing to replace; whether the name can be made is another question
    }
    if (::stat(folder_of(path).c_str(), &folder) != 0) {
        error = last_error();
        return false;
    }
    // In a folder with the sticky bit (/tmp, shared folders) only the file's
    // owner, the folder's owner or root may rename over a file.
    error.clear();
#ifdef __EMSCRIPTEN__
    return node::may_replace(path);
#else
    const uid_t me = ::geteuid();
    // Any one of the four is enough. In a sticky /tmp owned by root, an ordinary user gets true
    // for a file of their own and false for another user's. Only the sticky rule is judged here,
    // not whether the folder can be written to.
    return !(folder.st_mode & S_ISVTX) || me == 0 || target.st_uid == me || folder.st_uid == me;
#endif
}

// The working folder belongs to the whole process: relative paths used after this call start from
// the new place.
bool change_working_folder(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return false;
    if (::chdir(path.c_str()) != 0) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool File::is_open() const { return fd >= 0; }

File open_existing(const std::string& path, Access access, std::error_code& error) {
    return open_file(path, access == Access::read ? O_RDONLY : O_RDWR, error);
}

File open_own_file(const std::string& path, Access access, std::error_code& error) {
    // O_NOFOLLOW guards only the last part of the path: links among the folders before it are
    // still followed. O_NONBLOCK lets the open of a pipe return at once and does not change how a
    // regular file is read.
    return open_file(path, (access == Access::read ? O_RDONLY : O_RDWR) | O_NOFOLLOW | O_NONBLOCK, error);
}

File create_new(const std::string& path, std::error_code& error) {
    // With O_CREAT, O_EXCL makes the check and the creation one step, so of two processes racing
    // for the same name only one gets the file.
    return open_file(path, O_RDWR | O_CREAT | O_EXCL, error);
}

// Asks the descriptor and not a path, so the answer is about the file that was opened, even if its
// name has since been given to another.
FileInfo info_of(const File& file, std::error_code& error) {
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
        error = last_error();
        return {};
    }
    error.clear();
    return info_from(status);
}

// Gives -1 on failure, so that it cannot be taken for an empty file.
std::int64_t size_of(const File& file, std::error_code& error) {
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) {
        error = last_error();
        return -1;
    }
    error.clear();
    return static_cast<std::int64_t>(status.st_size);
}

std::size_t read_at(const File& file, std::int64_t offset, std::span<std::uint8_t> bytes,
                    std::error_code& error) {
    std::size_t done = 0;
    error.clear();
    while (done < bytes.size()) {
        // The system may deliver less than asked, so the loop goes on from where it stopped: of 10
        // bytes wanted at offset 100, a first read of 6 leaves 4 to be read at 106.
        const ssize_t got = read_some(file.fd, bytes.data() + done, bytes.size() - done,
                                      offset + static_cast<std::int64_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // The count of bytes read before the failure is still returned, so a caller must look
            // at `error` to tell a failure from the end of the file.
            error = last_error();
            break;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Goes on after a partial write as read_at does after a partial read. When it returns false, some
// of the bytes may already be in the file. An empty span succeeds without a system call.
bool write_at(const File& file, std::int64_t offset, std::span<const std::uint8_t> bytes,
              std::error_code& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write_some(file.fd, bytes.data() + done, bytes.size() - done,
                                       offset + static_cast<std::int64_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            error = last_error();
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    error.clear();
    return true;
}

std::int64_t next_data(const File& file, std::int64_t offset, std::int64_t size, std::int64_t& end,
                       std::error_code& error) {
    error.clear();
    // Set before anything else, so that the returns which know nothing of holes already describe
    // the rest of the file as one stretch.
    end = size;
    if (offset >= size) return -1;
#if defined(SEEK_DATA) && !defined(__EMSCRIPTEN__)
    // Take a file of 200 bytes with data only from 64 to 128: from offset 0 this finds 64 and the
    // search for a hole finds 128, so the result is 64 with `end` 128. The next call, from 128,
    // meets ENXIO and gives -1.
    const off_t data = ::lseek(file.fd, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
        if (errno == ENXIO) return -1;  // a hole to the end
        if (errno == EINVAL || errno == ENOTSUP) return offset;  // a file system that does not tell
        error = last_error();
        return -1;
    }
    // The end of a file counts as a hole, so this also succeeds when the data runs to the last
    // byte.
    const off_t hole = ::lseek(file.fd, data, SEEK_HOLE);
    if (hole < 0) {
        error = last_error();
        return -1;
    }
    // The file may have grown since the caller took `size`: a stretch is cut off there, and data
    // that begins at or after it counts as none.
    end = std::min<std::int64_t>(hole, size);
    return data < size ? static_cast<std::int64_t>(data) : -1;
#else
    (void)file;
    return offset;
#endif
}

std::int64_t copy_in_system(const File& from, const File& to, std::int64_t offset, std::int64_t count) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // The call moves these two offsets forward, hence the local copies. Because offsets are
    // passed, the descriptors' own positions stay put. It may copy less than `count`, so the
    // caller has to continue from `offset` plus the result.
    loff_t in = offset, out = offset;
    ssize_t copied;
    do copied = ::copy_file_range(from.fd, &in, to.fd, &out, static_cast<std::size_t>(count), 0);
    while (copied < 0 && errno == EINTR);
    return copied < 0 ? -1 : static_cast<std::int64_t>(copied);
#else
    (void)from, (void)to, (void)offset, (void)count;
    return -1;
#endif
}

bool resize(const File& file, std::int64_t size, std::error_code& error) {
    int result;
    do result = set_length(file.fd, size);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool flush_to_disk(const File& file, std::error_code& error) {
    // This covers the file itself but not its entry in the folder: a new or changed name needs
    // flush_folder_of as well.
    if (sync_to_disk(file.fd) != 0) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool flush_data_to_disk(const File& file, std::error_code& error) {
    if (sync_data_to_disk(file.fd) != 0) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool close(File& file, std::error_code& error) {
    error.clear();
    if (file.fd < 0) return true;
    // Once close returns, even with EINTR, the descriptor is gone.
    const bool closed = ::close(file.fd) == 0 || errno == EINTR;
    if (!closed) error = last_error();
    // Forgetting the number makes a second close do nothing. The system may hand the same number
    // to the next file opened, which a repeated close would then shut.
    file.fd = -1;
    return closed;
}

bool try_lock(const File& file, std::error_code& error) {
#ifdef __EMSCRIPTEN__
    (void)file;  // Node.js has no file locks: the lock file is the lock
    error.clear();
    return true;
#else
    int result;
    // LOCK_NB makes a taken lock fail at once instead of waiting. The lock belongs to this opening
    // of the file, so a second open of the same file, even in this process, is refused too.
    do result = ::flock(file.fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        error.clear();
        return true;
    }
    if (errno == EWOULDBLOCK) {
        error.clear();
        return false;
    }
    error = last_error();
    return false;
#endif
}

bool replace_file(const std::string& from, const std::string& to, std::error_code& error) {
    if (holds_nul(from, error) || holds_nul(to, error)) return false;
    // rename swaps the name in one step, so another process that opens `to` gets either the old
    // file or the new one. It works only within one file system, and `to` need not exist.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool flush_folder_of(const std::string& path, std::error_code& error) {
    // A folder's entries are flushed through a descriptor on the folder itself. O_DIRECTORY makes
    // the open fail if the path turns out to be something else.
    File folder = open_file(folder_of(path), O_RDONLY | O_DIRECTORY, error);
    if (!folder.is_open()) return false;
    // Some file systems cannot flush a folder and say so; the rename is then
    // as durable as they make it.
    if (sync_to_disk(folder.fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        error = last_error();
        return false;
    }
    return close(folder, error);
}

bool remove_file(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return false;
    // Takes away the name only: a link is removed and not its target, and a process that has the
    // file open can go on using it.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

bool make_folder(const std::string& path, bool& made, std::error_code& error) {
    made = false;
    if (holds_nul(path, error)) return false;
    if (::mkdir(path.c_str(), 0777) == 0) {
        made = true;
    } else {
        struct stat status {};
        // The order matters: stat runs only after EEXIST, as otherwise it could overwrite the
        // reason mkdir gave. stat follows links, so a link to a folder passes as a folder.
        if (errno != EEXIST || ::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            // EEXIST still standing here means that stat worked and found something other than a
            // folder. For a link to nowhere stat has put its own ENOENT in errno, and that is
            // reported.
            error = errno == EEXIST ? std::make_error_code(std::errc::not_a_directory) : last_error();
            return false;
        }
    }
    error.clear();
    return true;
}

bool remove_empty_folder(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return false;
    // rmdir refuses a folder that still has entries, so this cannot take files away with it.
    if (::rmdir(path.c_str()) != 0) {
        error = last_error();
        return false;
    }
    error.clear();
    return true;
}

std::vector<std::string> folder_entries(const std::string& folder_part, std::error_code& error) {
    std::vector<std::string> names;
    const std::string folder = folder_part.empty() ? "." : folder_part;
    if (holds_nul(folder, error)) return names;
    DIR* const listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        error = last_error();
        return names;
    }
    // readdir returns null both at the end and on a failure, and only errno tells them apart, so
    // it has to be zero beforehand.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    // Read before closedir, which may change errno. After a failure the names gathered so far are
    // still returned. They come in the folder's own order, not sorted.
    error = errno != 0 ? last_error() : std::error_code{};
    ::closedir(listing);
    return names;
}

bool keeps_lock_files() { return true; }

namespace {

// From /proc/<id>/stat (Linux): the process's state, field 3 ('Z' for one
// that has ended but not been waited for), and its start time in clock ticks
// since the boot, field 22. The name in field 2 may hold spaces and
// parentheses: the fields are counted from its last ')'. Read with the tool's
// own calls, which under Node.js go to Node's fs. False where there is no
// such file (another system, a process that has gone).
bool read_process_stat(std::uint64_t id, char& state, std::uint64_t& start) {
    std::error_code error;
    File file = open_file("/proc/" + std::to_string(id) + "/stat", O_RDONLY, error);
    if (!file.is_open()) return false;
    std::uint8_t bytes[4096];
    const std::size_t got = read_at(file, 0, bytes, error);
    const std::string_view text(reinterpret_cast<const char*>(bytes), got);
    // For "42 (a) b) S 1 ..." the search from the back finds the ")" after "b", so field 3 is "S".
    // Counting from the first one would take "b)" for the state.
    const std::size_t name_end = text.rfind(')');
    if (error || name_end == std::string_view::npos) return false;
    std::size_t at = name_end + 1;
    for (int field = 3; field <= 22; ++field) {
        while (at < text.size() && text[at] == ' ') ++at;
        // The last field may have no space after it: find then gives npos, and the minimum turns
        // that into the end of the text.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        // The text ran out before field 22. `state` may already be set by then, so the outputs
        // count only when the result is true.
        if (at == end) return false;
        if (field == 3) state = text[at];
        if (field == 22) {
            start = 0;
            for (std::size_t i = at; i < end; ++i) {
                if (text[i] < '0' || text[i] > '9') return false;
                start = start * 10 + static_cast<std::uint64_t>(text[i] - '0');
            }
        }
        at = end;
    }
    return true;
}

std::uint64_t own_process_id() {
#ifdef __EMSCRIPTEN__
    return node::process_id();
#else
    return static_cast<std::uint64_t>(::getpid());
#endif
}

}  // namespace

ProcessIdentity this_process() {
    // Read once: a process keeps its id and start time, and a run asks at
    // every lock it takes.
    static const ProcessIdentity me = [] {
        ProcessIdentity identity{own_process_id(), 0};
        char state = 0;
        // A failed read may have left part of a number in `start`, so it is put back to 0, which
        // stands for unknown.
        if (!read_process_stat(identity.id, state, identity.start)) identity.start = 0;
        return identity;
    }();
    return me;
}

bool process_lives(std::uint64_t id, std::uint64_t& start) {
    start = 0;
    // 0 and what a pid_t cannot hold would signal a group, or no process.
    if (id == 0 || id > static_cast<std::uint64_t>(INT_MAX)) return false;
#ifdef __EMSCRIPTEN__
    if (!node::process_lives(id)) return false;
#else
    // Signal 0 delivers nothing and only checks that the process could be signalled. EPERM means
    // that it exists but belongs to another user, so it counts as alive.
    if (::kill(static_cast<pid_t>(id), 0) != 0 && errno != EPERM) return false;
#endif
    char state = 0;
    // Without a readable stat file the check above has the last word: the process lives, with its
    // start time unknown.
    if (!read_process_stat(id, state, start)) {
        start = 0;
        return true;
    }
    // An ended process keeps its id until its parent waits for it, so the check by signal still
    // finds it; only the state shows that it is gone.
    return state != 'Z' && state != 'X';
}

std::string host_name() {
    char name[256] = {};
#ifdef __EMSCRIPTEN__
    node::host_name(name, sizeof name);
#else
    // The array starts as zeros and its last byte is kept out of reach, so the text ends inside it
    // even if the system cuts a long name short.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
#endif
    return name;
}

bool move_to_free_name(const std::string& from, const std::string& to, std::error_code& error) {
    if (holds_nul(from, error) || holds_nul(to, error)) return false;
#ifdef __EMSCRIPTEN__
    const int linked = node::link(from, to);
#else
    // link fails with EEXIST if anything has the name `to`, which makes the check and the naming
    // one step. Until the unlink below the file has both names, so a stop in between leaves it
    // with two names and never with none.
    const int linked = ::link(from.c_str(), to.c_str());
#endif
    if (linked != 0) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        // FAT has no hard links; Linux renames without replacing on every
        // file system of its own. Where it cannot either, the link's failure
        // stands.
        const int link_failure = errno;
        if (link_failure == EPERM || link_failure == EOPNOTSUPP) {
            // RENAME_NOREPLACE keeps the same promise as link: an existing `to` makes it fail with
            // EEXIST.
            if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
                error.clear();
                return true;
            }
            // EEXIST is the true answer, that the name is taken, and is kept. Any other failure
            // gives way to the link's: after EPERM from link and EINVAL here, the caller sees
            // operation_not_permitted. last_error below reads errno, hence the assignment.
            if (errno != EEXIST) errno = link_failure;
        }
#endif
        error = last_error();
        return false;
    }
    // The file has its new name; an old name that cannot be removed stays
    // behind as litter, which the lock file's rules clear.
    ::unlink(from.c_str());
    error.clear();
    return true;
}

std::int64_t time_now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Wall-clock time, so that it can be set against a file's modification time. It may jump, even
    // backwards, when the system's clock is set.
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Under Node.js a signal never reaches the program: Node ends at Ctrl-C or a
// termination request as it would without it, and the save journal puts the
// archive back at the next start. Holding then changes nothing.
void hold_interruptions() {
    if (holding) return;
    holding = true;
    // Cleared before the handlers go in, so that a signal left from an earlier hold is not taken
    // for a new request.
    held_signal = 0;
    for (std::size_t i = 0; i < std::size(HELD_SIGNALS); ++i)
        previous_handlers[i] = std::signal(HELD_SIGNALS[i], hold_signal);
}

void release_interruptions(bool act_on_held) {
    // A release without a hold does nothing. So code inside a HeldInterruptions may release by
    // itself and act on the request, and the destructor's release(false) then finds nothing left
    // to do.
    if (!holding) return;
    holding = false;
    for (std::size_t i = 0; i < std::size(HELD_SIGNALS); ++i)
        if (previous_handlers[i] != SIG_ERR) std::signal(HELD_SIGNALS[i], previous_handlers[i]);
    // Raised again with its earlier handling, it ends the program as it would have.
    if (held_signal != 0 && act_on_held) std::raise(held_signal);
}

bool interruption_requested() { return holding && held_signal != 0; }

// With the signal ignored, a write to a pipe that nobody reads fails with EPIPE instead.
void report_broken_pipes_as_errors() { std::signal(SIGPIPE, SIG_IGN); }

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    // The bytes are taken as they are, with the program's own name first as argv has it.
    return std::vector<std::string>(argv, argv + argc);
}

// References to the standard streams, with no conversion in between.
ConsoleStreams console_streams() { return {std::cin, std::cout, std::cerr}; }

bool owns_console_window() { return false; }  // a terminal window is the shell's

// Nothing to wait for, since owns_console_window is false here.
void wait_for_enter(std::ostream&) {}

}  // namespace platform

#endif  // _WIN32
