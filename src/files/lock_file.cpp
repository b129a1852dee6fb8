#include "files/lock_file.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/sha256.h"
#include "base/text_codes.h"
#include "platform/platform.h"

namespace {

constexpr std::string_view LOCK_PREFIX = ".velmora-lock-";
constexpr std::size_t DIGEST_DIGITS = 16;
constexpr std::size_t TOKEN_DIGITS = 16;
// Far longer than any lock file's line: a longer file counts as unreadable.
constexpr std::int64_t LONGEST_LINE = 1024;
// The line is written before the lock has its name, so an empty lock file is
// one that an older build was cut short making, or that a power cut emptied:
// no living run shows one for more than a moment.
constexpr std::int64_t STALE_AGE_SECONDS = 10;
// Takers that meet a lock being released or taken over try again, this often.
constexpr int ATTEMPTS = 4;
constexpr std::string_view GUARD_SUFFIX = ".take-over";

bool is_hex(std::string_view text, std::size_t digits) {
    if (text.size() != digits) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string random_token() {
    const std::uint64_t value = platform::random_bits();
    std::string token;
    append_hex(token, value, 16);
    return token;
}

// A host name as one word of the line.
std::string host_word(std::string host) {
    if (host.empty()) return "-";
    for (char& c : host)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) c = '_';
    return host;
}

// Host names compare without regard to ASCII letter case, as DNS does (a
// Windows name may come in capitals).
bool same_host(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

const std::string& this_host() {
    static const std::string host = host_word(platform::host_name());
    return host;
}

// "<pid> <host> <start>": the first words of this run's line. The pid and the
// host come first, where an older Node.js build reads them.
const std::string& this_run() {
    static const std::string words = [] {
        const platform::ProcessIdentity me = platform::this_process();
        return std::to_string(me.id) + " " + this_host() + " " + std::to_string(me.start);
    }();
    return words;
}

bool parse_number(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.size() > 19) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

struct Owner {
    std::uint64_t pid = 0;
    std::string host;
    std::uint64_t start = 0;  // 0 where unknown, as in an older Node.js build's "<pid> <host>"
};

std::optional<Owner> owner_in(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    Owner owner;
    if ((words.size() != 2 && words.size() != 4) || !parse_number(words[0], owner.pid) || words[1].empty())
        return std::nullopt;
    owner.host = words[1];
    if (words.size() == 4 && (!parse_number(words[2], owner.start) || !is_hex(words[3], TOKEN_DIGITS)))
        return std::nullopt;
    return owner;
}

// What stands at a lock file's name, read once.
struct Seen {
    platform::FileInfo info;  // Kind::missing when nothing is there
    std::string bytes;
    bool read = false;  // the bytes were read whole
};

Seen look_at(const std::string& path) {
    Seen seen;
    std::error_code error;
    seen.info = platform::info_at(path, false, error);
    if (error || seen.info.kind != platform::Kind::regular) return seen;
    platform::File file = platform::open_own_file(path, platform::Access::read, error);
    if (!file.is_open()) {
        if (error == std::errc::no_such_file_or_directory) seen.info = {};
        return seen;
    }
    seen.info = platform::info_of(file, error);  // what was opened, should the name have changed
    if (error || seen.info.kind != platform::Kind::regular || seen.info.size > LONGEST_LINE) return seen;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(seen.info.size));
    const std::size_t got = platform::read_at(file, 0, bytes, error);
    seen.read = !error && got == bytes.size();
    if (seen.read) seen.bytes.assign(bytes.begin(), bytes.end());
    return seen;
}

bool is_stale(const Seen& seen) {
    if (seen.info.kind != platform::Kind::regular) return false;  // nothing, or none of the tool's
    const std::optional<Owner> owner = seen.read ? owner_in(seen.bytes) : std::nullopt;
    if (!owner) {
        const std::int64_t age = platform::time_now() - seen.info.modified;
        return age > STALE_AGE_SECONDS * platform::MODIFIED_UNITS_PER_SECOND;
    }
    if (!same_host(owner->host, this_host())) return false;
    const platform::ProcessIdentity me = platform::this_process();
    if (owner->pid == me.id && owner->start == me.start) return false;  // this run's own
    std::uint64_t start = 0;
    if (!platform::process_lives(owner->pid, start)) return true;
    return owner->start != 0 && start != 0 && start != owner->start;  // the pid was given to a later process
}

// The lock's own name for a path of the lock or of one being made or taken
// over: the folder, the prefix and the digest.
std::string lock_name_part(const std::string& path) {
    const std::string_view name = platform::file_name_of(path);
    return std::string(platform::folder_part_of(path)) +
           std::string(name.substr(0, LOCK_PREFIX.size() + DIGEST_DIGITS));
}

bool no_hard_links(const std::error_code& error) {
    return error == std::errc::operation_not_permitted || error == std::errc::operation_not_supported ||
           error == std::errc::not_supported || error == std::errc::too_many_links;
}

bool refuses_new_files(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
           error == std::errc::read_only_file_system;
}

// A new file at `path` holding `line`, flushed to the disk.
bool write_line(const std::string& path, const std::string& line, std::error_code& error) {
    platform::File file = platform::create_new(path, error);
    if (!file.is_open()) return false;
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    if (platform::write_at(file, 0, data, error) && platform::flush_to_disk(file, error) &&
        platform::close(file, error))
        return true;
    std::error_code ignored;
    platform::close(file, ignored);
    platform::remove_file(path, ignored);
    return false;
}

// The written line takes the lock's name, only if the name is free; the
// temporary is gone once it has.
bool publish(const std::string& temporary, const std::string& lock_path, const std::string& line,
             std::error_code& error) {
    if (platform::move_to_free_name(temporary, lock_path, error)) return true;
    if (!no_hard_links(error)) return false;
    // A file system without hard links (FAT under Node.js): the lock is made
    // in place, only if new, and is empty until its line is written, which
    // the age of an empty lock file allows for.
    if (!write_line(lock_path, line, error)) return false;
    std::error_code ignored;
    platform::remove_file(temporary, ignored);
    return true;
}

bool same_lock(const Seen& a, const Seen& b) {
    return platform::same_file_info(a.info, b.info) && a.read == b.read && a.bytes == b.bytes;
}

// `removed`: the stale lock is gone; `changed`: it was released or replaced
// meanwhile, or another run is taking it over, to be judged again;
// `refused`: it cannot be taken over here.
enum class TakeOver { removed, changed, refused };

// The take-over guard of a lock: made only if new by the one run that takes
// the lock over, for the moment it checks the lock once more and removes it.
std::string guard_of(const std::string& path) { return lock_name_part(path) + std::string(GUARD_SUFFIX); }

// A guard is held for a few system calls; one older than a stale lock's age
// was left by a run killed in them.
void remove_stale_guard(const std::string& guard) {
    std::error_code error;
    const platform::FileInfo info = platform::info_at(guard, false, error);
    if (error || info.kind != platform::Kind::regular) return;
    if (platform::time_now() - info.modified > STALE_AGE_SECONDS * platform::MODIFIED_UNITS_PER_SECOND)
        platform::remove_file(guard, error);
}

// Takes the stale lock file at `path`, as `seen` showed it, out of the way.
// Takers go one at a time, each holding the guard: under it the lock is
// looked at again and removed only if it is still the file and the line
// judged stale. Nothing else replaces a lock that is there (a lock takes its
// name only when the name is free, and its owner, gone, releases nothing),
// so no living run's lock is ever removed; a run meanwhile that finds the
// name free makes its lock and wins, as it would have anyway.
TakeOver take_over(const std::string& path, const Seen& seen) {
    const std::string guard = guard_of(path);
    std::error_code error;
    platform::File held = platform::create_new(guard, error);
    if (!held.is_open()) {
        if (error != std::errc::file_exists) return TakeOver::refused;
        remove_stale_guard(guard);
        return TakeOver::changed;
    }
    TakeOver result = TakeOver::changed;
    if (same_lock(look_at(path), seen) && platform::remove_file(path, error)) result = TakeOver::removed;
    std::error_code ignored;
    platform::close(held, ignored);
    platform::remove_file(guard, ignored);
    return result;
}

}  // namespace

LockFile::~LockFile() { release_lock_file(*this); }

LockFile::LockFile(LockFile&& other) noexcept
    : path(std::exchange(other.path, {})), content(std::exchange(other.content, {})) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        release_lock_file(*this);
        path = std::exchange(other.path, {});
        content = std::exchange(other.content, {});
    }
    return *this;
}

std::string lock_file_path(const std::string& locked_path, std::error_code& error) {
    const std::string real = platform::resolved_path(locked_path, error);
    if (error) return {};
    const auto digest = sha256(real);
    std::string path(platform::folder_part_of(real));
    path += LOCK_PREFIX;
    path += hex_of(std::span(digest).first(DIGEST_DIGITS / 2));
    return path;
}

LockTaken take_lock_file(const std::string& locked_path, LockFile& lock, std::string& lock_path,
                         std::error_code& error) {
    release_lock_file(lock);
    lock_path.clear();
    error.clear();
    if (!platform::keeps_lock_files()) return LockTaken::locked;
    lock_path = lock_file_path(locked_path, error);
    if (error) return LockTaken::failed;
    const std::string token = random_token();
    const std::string line = this_run() + " " + token + "\n";
    const std::string temporary = lock_path + "." + token;
    if (!write_line(temporary, line, error)) {
        if (!refuses_new_files(error)) return LockTaken::failed;
        // The run cannot write in this folder either, and goes on with the
        // system's lock alone; a living run's lock file is still honoured.
        error.clear();
        const Seen seen = look_at(lock_path);
        const bool free = seen.info.kind == platform::Kind::missing || is_stale(seen);
        return free ? LockTaken::locked : LockTaken::held_by_another;
    }
    LockTaken taken = LockTaken::held_by_another;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        if (publish(temporary, lock_path, line, error)) {
            lock.path = lock_path;
            lock.content = line;
            return LockTaken::locked;
        }
        if (error != std::errc::file_exists) {
            taken = LockTaken::failed;
            break;
        }
        error.clear();
        const Seen seen = look_at(lock_path);
        if (seen.info.kind == platform::Kind::missing) continue;  // released meanwhile
        if (!is_stale(seen) || take_over(lock_path, seen) == TakeOver::refused) break;
    }
    std::error_code ignored;
    platform::remove_file(temporary, ignored);
    return taken;
}

void release_lock_file(LockFile& lock) {
    if (lock.path.empty()) return;
    const Seen seen = look_at(lock.path);
    std::error_code ignored;
    if (seen.read && seen.bytes == lock.content) platform::remove_file(lock.path, ignored);
    lock.path.clear();
    lock.content.clear();
}

bool is_lock_file_name(std::string_view name) {
    const std::size_t lock_length = LOCK_PREFIX.size() + DIGEST_DIGITS;
    if (name.size() < lock_length || name.substr(0, LOCK_PREFIX.size()) != LOCK_PREFIX ||
        !is_hex(name.substr(LOCK_PREFIX.size(), DIGEST_DIGITS), DIGEST_DIGITS))
        return false;
    const std::string_view rest = name.substr(lock_length);
    return rest.empty() || rest == GUARD_SUFFIX || (rest.front() == '.' && is_hex(rest.substr(1), TOKEN_DIGITS));
}

void remove_stale_lock_file(const std::string& path) {
    if (!platform::keeps_lock_files()) return;
    if (platform::file_name_of(path).ends_with(GUARD_SUFFIX)) {
        remove_stale_guard(path);
        return;
    }
    const Seen seen = look_at(path);
    if (is_stale(seen)) take_over(path, seen);
}
