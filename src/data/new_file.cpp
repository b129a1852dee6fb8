/*
 * Replaces a file as a whole: the bytes go into a temporary file in the target's folder, which
 * takes the target's name only when complete. The order is start_new_file, write_new_file as often
 * as needed, finish_new_file, commit_new_file; prepare_new_file does the first three. Until the
 * commit the NewFile owns the temporary, and a failed step or the destructor deletes it. The
 * remaining functions read whole files and derive or check paths.
 */
#include "data/new_file.h"

#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

#include "data/fatal.h"
#include "data/sha512.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr const char* SEPARATORS = "/\\";
#else
constexpr const char* SEPARATORS = "/";
#endif

// Cleans up with an error code of its own, so the message keeps the first failure. Clearing
// `temporary` leaves the destructor nothing to remove when the exception unwinds.
[[noreturn]] void cannot_write(NewFile& file, const std::error_code& error) {
    const std::string message = "cannot write " + shown_name(file.target) + ": " + error.message();
    std::error_code ignored;
    platform::close(file.file, ignored);
    if (!file.temporary.empty()) platform::remove_file(file.temporary, ignored);
    file.temporary.clear();
    fatal(message);
}

// Token 0x1a2b gives ".velmora-00001a2b.tmp": eight digits, highest first. It shares the target's
// folder, so the commit need not move data between file systems.
std::string temporary_name(const std::string& target, std::uint32_t token) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string name = ".velmora-";
    for (int shift = 28; shift >= 0; shift -= 4) name += hex[(token >> shift) & 0xF];
    name += ".tmp";
    const fs::path folder = fs::path(target).parent_path();
    return folder.empty() ? name : (folder / name).string();
}

}  // namespace

// Empties the source's `temporary` explicitly; a moved-from string may keep its text, and the
// source's destructor would then delete the file the new owner still needs.
NewFile::NewFile(NewFile&& other) noexcept
    : target(std::move(other.target)),
      temporary(std::exchange(other.temporary, {})),
      file(std::move(other.file)),
      committed(other.committed) {}

NewFile::~NewFile() {
    // Closed before removal, since Windows may refuse to delete an open file.
    if (committed || temporary.empty()) return;
    std::error_code ignored;
    platform::close(file, ignored);
    platform::remove_file(temporary, ignored);
}

NewFile start_new_file(const std::string& target) {
    NewFile file;
    file.target = target;
    std::random_device entropy;
    std::error_code error;
    // A name already taken, by another run or anyone else, is never reused.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string name = temporary_name(target, entropy());
        file.file = platform::create_new(name, error);
        if (file.file.is_open()) {
            file.temporary = name;
            return file;
        }
        // Only a name clash is worth another token; any other error would meet the next name too.
        if (error != std::errc::file_exists) break;
    }
    cannot_write(file, error);
}

void write_new_file(NewFile& file, std::int64_t offset, std::span<const std::uint8_t> bytes) {
    std::error_code error;
    if (!platform::write_at(file.file, offset, bytes, error)) cannot_write(file, error);
}

void finish_new_file(NewFile& file) {
    std::error_code error;
    // Flushed before the commit, so the target's name does not pass to bytes that are still
    // unwritten.
    if (!platform::flush_to_disk(file.file, error) || !platform::close(file.file, error))
        cannot_write(file, error);
}

void commit_new_file(NewFile& file) {
    std::error_code error;
    if (!platform::replace_file(file.temporary, file.target, error)) cannot_write(file, error);
    // Set before the folder flush: the temporary name is gone by now, so a failure below reports
    // the error but leaves the new file in place.
    file.committed = true;
    if (!platform::flush_folder_of(file.target, error))
        fatal("cannot write " + shown_name(file.target) + ": " + error.message());
}

NewFile prepare_new_file(const std::string& target, std::span<const std::uint8_t> bytes) {
    NewFile file = start_new_file(target);
    write_new_file(file, 0, bytes);
    finish_new_file(file);
    return file;
}

std::optional<Bytes> read_whole_file(const std::string& path) {
    std::error_code error;
    // Said the same way everywhere: Windows would only deny the access.
    if (fs::is_directory(platform::native_path(path), error))
        fatal("cannot read " + shown_name(path) + ": " + std::make_error_code(std::errc::is_a_directory).message());
    platform::File file = platform::open_existing(path, platform::Access::read, error);
    if (!file.is_open()) {
        // Only a missing file gives an empty result; every other failure ends the run.
        if (error == std::errc::no_such_file_or_directory) return std::nullopt;
        fatal("cannot read " + shown_name(path) + ": " + error.message());
    }
    const std::int64_t size = platform::size_of(file, error);
    // 32-bit WebAssembly cannot hold a file of 4 GiB: it is refused, not cut short.
    if (!error && !std::in_range<std::size_t>(size)) error = std::make_error_code(std::errc::file_too_large);
    Bytes bytes(error ? 0 : static_cast<std::size_t>(size));
    if (!error) {
        const std::size_t got = platform::read_at(file, 0, bytes, error);
        // Fewer bytes than the size just measured count as an error, so callers never get a
        // partial file.
        if (!error && got != bytes.size()) error = std::make_error_code(std::errc::io_error);
    }
    if (error) fatal("cannot read " + shown_name(path) + ": " + error.message());
    return bytes;
}

std::string_view file_name_of(std::string_view path) {
    const std::size_t slash = path.find_last_of(SEPARATORS);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A name that would pass 255 bytes is cut and tagged with "~" and eight hex digits of its hash, so
// long names with the same beginning stay apart. With a 250-byte name and ".backup", 255 - 7 - 9
// keeps 239 bytes. The suffix must leave room for the nine-byte tag.
std::string companion_path(const std::string& archive_path, std::string_view suffix) {
    constexpr std::size_t longest_name = 255;  // bytes, on the common file systems
    const std::string_view name = file_name_of(archive_path);
    const std::size_t name_at = archive_path.size() - name.size();
    if (name.size() + suffix.size() <= longest_name) return archive_path + std::string(suffix);

    static constexpr char hex[] = "0123456789abcdef";
    const auto digest = sha512(name);
    std::string tag = "~";
    for (int i = 0; i < 4; ++i) {
        tag += hex[digest[static_cast<std::size_t>(i)] >> 4];
        tag += hex[digest[static_cast<std::size_t>(i)] & 0xF];
    }
    std::size_t keep = longest_name - suffix.size() - tag.size();
    // Cut between two characters, not inside one.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return archive_path.substr(0, name_at) + std::string(name.substr(0, keep)) + tag + std::string(suffix);
}

// False also when the comparison fails, so it does not prove the files differ.
bool same_file(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(platform::native_path(a), platform::native_path(b), error) && !error;
}

void require_regular_file(const std::string& path, const char* action) {
    const std::string failed = std::string("cannot ") + action + " " + shown_name(path) + ": ";
    if (path.find('\0') != std::string::npos) fatal(failed + "a file name cannot hold a NUL byte");
    std::error_code error;
    // Follows symbolic links, so a link to a regular file passes.
    const fs::file_status status = fs::status(platform::native_path(path), error);
    if (error) fatal(failed + error.message());
    if (fs::is_directory(status))
        fatal(failed + std::make_error_code(std::errc::is_a_directory).message());
    if (!fs::is_regular_file(status)) fatal(failed + "not a regular file");
}
