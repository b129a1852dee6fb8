// The browser's part of the platform layer, for the web page's build: the
// run works on one flat folder that the page's worker hands in (browser.h).
// Its files' bytes are read from the worker's JS File objects, synchronously
// (FileReaderSync, which a worker has); whatever the run writes lies over
// them in memory as pieces, and every step is noted for the worker to carry
// out on the real folder once the run returns. The steps that the native
// parts make durable one by one (flush, rename, remove) keep their order
// there, which is what makes the journal work in the browser as well.
#ifdef __EMSCRIPTEN__

#include "platform/browser.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <map>
#include <memory>

#include "platform/platform.h"

namespace platform {

namespace {

// Reads `count` bytes at `offset` of the worker's File number `handed` into
// `bytes`; returns the count read, or -1 when the browser could not read it
// (the file changed since it was handed in).
EM_JS(double, browser_read, (int handed, void* bytes, std::size_t count, double offset), {
    try {
        const file = Module.velmoraHanded[handed];
        const data = new FileReaderSync().readAsArrayBuffer(file.slice(offset, offset + count));
        HEAPU8.set(new Uint8Array(data), bytes >>> 0);
        return data.byteLength;
    } catch (e) {
        return -1;
    }
});

EM_JS(double, browser_now, (), { return Date.now(); });

// A stretch of a file as the run sees it: zeros, bytes of a handed file, or
// bytes the run wrote.
struct Piece {
    std::int64_t length = 0;
    int handed = -1;  // the worker's File, or -1
    std::int64_t handed_offset = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> data;  // what the run wrote, or null
    std::size_t data_offset = 0;
};

struct Entry {
    std::uint64_t id = 0;
    Kind kind = Kind::regular;
    std::map<std::int64_t, Piece> pieces;  // by start, covering the file without a gap
    std::int64_t size = 0;
    std::int64_t modified = 0;
    bool made_by_run = false;
};

struct Folder {
    std::map<std::uint64_t, std::shared_ptr<Entry>> open;  // by descriptor
    std::map<std::string, std::shared_ptr<Entry>> names;
    std::uint64_t next_id = 1;
    int next_descriptor = 3;
    std::int64_t clock = 0;  // bumped by every write, so a changed file has another date
    bool lock_held = false;
    std::string steps = "[";
};

Folder& folder() {
    static Folder the_folder;
    return the_folder;
}

std::error_code code(int number) { return {number, std::generic_category()}; }

std::string json_text(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string base64(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < count; i += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) |
                                    (i + 1 < count ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (i + 2 < count ? std::uint32_t{bytes[i + 2]} : 0);
        out += digits[(group >> 18) & 63];
        out += digits[(group >> 12) & 63];
        out += i + 1 < count ? digits[(group >> 6) & 63] : '=';
        out += i + 2 < count ? digits[group & 63] : '=';
    }
    return out;
}

void note(const std::string& step) {
    std::string& steps = folder().steps;
    if (steps.size() > 1) steps += ",";
    steps += "\n" + step;
}

// The name an entry has now: a step on a file that has lost its name
// (removed while open) reaches no file of the folder.
const std::string* name_of(const Entry& entry) {
    for (const auto& [name, named] : folder().names)
        if (named.get() == &entry) return &name;
    return nullptr;
}

void note_on(const Entry& entry, const std::string& op, const std::string& rest = "") {
    if (const std::string* name = name_of(entry))
        note("{\"op\":\"" + op + "\",\"name\":" + json_text(*name) + rest + "}");
}

// Only names in the folder itself: the page hands in no other folder.
std::shared_ptr<Entry> find(const std::string& path) {
    const auto found = folder().names.find(path);
    return found == folder().names.end() ? nullptr : found->second;
}

Entry* entry_of(const File& file) {
    const auto found = folder().open.find(static_cast<std::uint64_t>(file.fd));
    return found == folder().open.end() ? nullptr : found->second.get();
}

// Splits the piece that holds `at` so that a piece starts there.
void split_at(Entry& entry, std::int64_t at) {
    if (at >= entry.size || entry.pieces.count(at)) return;
    auto holding = std::prev(entry.pieces.upper_bound(at));
    Piece tail = holding->second;
    const std::int64_t cut = at - holding->first;
    holding->second.length = cut;
    tail.length -= cut;
    if (tail.handed >= 0) tail.handed_offset += cut;
    if (tail.data) tail.data_offset += static_cast<std::size_t>(cut);
    entry.pieces.emplace(at, tail);
}

void set_size(Entry& entry, std::int64_t size) {
    if (size < entry.size) {
        split_at(entry, size);
        entry.pieces.erase(entry.pieces.lower_bound(size), entry.pieces.end());
    } else if (size > entry.size) {
        entry.pieces.emplace(entry.size, Piece{size - entry.size, -1, 0, nullptr, 0});
    }
    entry.size = size;
}

// Puts `piece` at `offset`, over whatever was there.
void place(Entry& entry, std::int64_t offset, const Piece& piece) {
    if (offset > entry.size) set_size(entry, offset);
    const std::int64_t end = offset + piece.length;
    split_at(entry, offset);
    split_at(entry, end);
    entry.pieces.erase(entry.pieces.lower_bound(offset), entry.pieces.lower_bound(end));
    entry.pieces.emplace(offset, piece);
    entry.size = std::max(entry.size, end);
    entry.modified = ++folder().clock;
}

FileInfo info_from(const Entry& entry) {
    FileInfo info;
    info.kind = entry.kind;
    info.size = entry.size;
    info.device = 1;
    info.index = entry.id;
    info.modified = entry.modified;
    info.links = 1;
    return info;
}

File open_entry(const std::shared_ptr<Entry>& entry) {
    File file;
    file.fd = folder().next_descriptor++;
    folder().open.emplace(static_cast<std::uint64_t>(file.fd), entry);
    return file;
}

}  // namespace

// --- What the worker hands in and reads out -------------------------------------

namespace browser {

void clear_folder() { folder() = Folder{}; }

void add_file(const std::string& name, std::int64_t size, std::int64_t modified, int handed) {
    auto entry = std::make_shared<Entry>();
    entry->id = folder().next_id++;
    entry->size = size;
    entry->modified = modified;
    if (size > 0) entry->pieces.emplace(0, Piece{size, handed, 0, nullptr, 0});
    folder().names[name] = entry;
}

void add_folder(const std::string& name) {
    auto entry = std::make_shared<Entry>();
    entry->id = folder().next_id++;
    entry->kind = Kind::folder;
    folder().names[name] = entry;
}

void set_lock_held(bool held) { folder().lock_held = held; }

std::string steps_json() { return folder().steps + "\n]"; }

std::string pieces_json(const std::string& name) {
    const std::shared_ptr<Entry> entry = find(name);
    if (!entry || entry->kind != Kind::regular) return "null";
    std::string out = "[";
    for (const auto& [start, piece] : entry->pieces) {
        if (out.size() > 1) out += ",";
        if (piece.data)
            out += "{\"data\":\"" + base64(piece.data->data() + piece.data_offset, static_cast<std::size_t>(piece.length)) +
                   "\"}";
        else if (piece.handed >= 0)
            out += "{\"handed\":" + std::to_string(piece.handed) + ",\"offset\":" + std::to_string(piece.handed_offset) +
                   ",\"length\":" + std::to_string(piece.length) + "}";
        else
            out += "{\"zeros\":" + std::to_string(piece.length) + "}";
    }
    return out + "]";
}

}  // namespace browser

// --- What stands at a path ----------------------------------------------------------

FileInfo info_at(const std::string& path, bool, std::error_code& error) {
    if (holds_nul(path, error)) return {};
    error.clear();
    const std::shared_ptr<Entry> entry = find(path);
    return entry ? info_from(*entry) : FileInfo{};
}

std::string resolved_path(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return {};
    if (!find(path)) {
        error = code(ENOENT);
        return {};
    }
    error.clear();
    return "/" + path;
}

std::string full_path(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return {};
    error.clear();
    return "/" + std::string(file_name_of(path));
}

bool same_name(std::string_view a, std::string_view b) { return a == b; }

// The longest name the browsers' file systems agree on.
bool name_fits(const std::string& path) { return file_name_of(path).size() <= 255; }

bool may_replace(const std::string&, std::error_code& error) {
    error.clear();
    return true;
}

bool change_working_folder(const std::string&, std::error_code& error) {
    error = code(ENOTSUP);
    return false;
}

// --- Files ---------------------------------------------------------------------------

bool File::is_open() const { return fd >= 0; }

File open_existing(const std::string& path, Access, std::error_code& error) {
    if (holds_nul(path, error)) return {};
    const std::shared_ptr<Entry> entry = find(path);
    if (!entry) {
        error = code(ENOENT);
        return {};
    }
    if (entry->kind == Kind::folder) {
        error = code(EISDIR);
        return {};
    }
    error.clear();
    return open_entry(entry);
}

File open_own_file(const std::string& path, std::error_code& error) {
    return open_existing(path, Access::read, error);
}

File create_new(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return {};
    if (find(path)) {
        error = code(EEXIST);
        return {};
    }
    if (path.find('/') != std::string::npos) {
        error = code(ENOENT);
        return {};
    }
    auto entry = std::make_shared<Entry>();
    entry->id = folder().next_id++;
    entry->modified = ++folder().clock;
    entry->made_by_run = true;
    folder().names[path] = entry;
    note("{\"op\":\"create\",\"name\":" + json_text(path) + "}");
    error.clear();
    return open_entry(entry);
}

FileInfo info_of(const File& file, std::error_code& error) {
    const Entry* entry = entry_of(file);
    if (!entry) {
        error = code(EBADF);
        return {};
    }
    error.clear();
    return info_from(*entry);
}

std::int64_t size_of(const File& file, std::error_code& error) {
    const Entry* entry = entry_of(file);
    if (!entry) {
        error = code(EBADF);
        return -1;
    }
    error.clear();
    return entry->size;
}

std::size_t read_at(const File& file, std::int64_t offset, std::span<std::uint8_t> bytes, std::error_code& error) {
    const Entry* entry = entry_of(file);
    if (!entry) {
        error = code(EBADF);
        return 0;
    }
    error.clear();
    const std::int64_t end = std::min(entry->size, offset + static_cast<std::int64_t>(bytes.size()));
    std::int64_t at = offset;
    while (at < end) {
        const auto holding = std::prev(entry->pieces.upper_bound(at));
        const Piece& piece = holding->second;
        const std::int64_t into = at - holding->first;
        const auto count = static_cast<std::size_t>(std::min(piece.length - into, end - at));
        std::uint8_t* out = bytes.data() + (at - offset);
        if (piece.data) {
            std::copy_n(piece.data->data() + piece.data_offset + static_cast<std::size_t>(into), count, out);
        } else if (piece.handed >= 0) {
            const double got =
                browser_read(piece.handed, out, count, static_cast<double>(piece.handed_offset + into));
            if (got != static_cast<double>(count)) {
                error = code(EIO);
                return static_cast<std::size_t>(at - offset);
            }
        } else {
            std::fill_n(out, count, std::uint8_t{0});
        }
        at += static_cast<std::int64_t>(count);
    }
    return static_cast<std::size_t>(std::max<std::int64_t>(0, end - offset));
}

bool write_at(const File& file, std::int64_t offset, std::span<const std::uint8_t> bytes, std::error_code& error) {
    Entry* entry = entry_of(file);
    if (!entry) {
        error = code(EBADF);
        return false;
    }
    error.clear();
    if (bytes.empty()) return true;
    auto data = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
    place(*entry, offset, Piece{static_cast<std::int64_t>(bytes.size()), -1, 0, data, 0});
    note_on(*entry, "write", ",\"offset\":" + std::to_string(offset) + ",\"data\":\"" +
                                 base64(bytes.data(), bytes.size()) + "\"");
    return true;
}

bool resize(const File& file, std::int64_t size, std::error_code& error) {
    Entry* entry = entry_of(file);
    if (!entry) {
        error = code(EBADF);
        return false;
    }
    error.clear();
    set_size(*entry, size);
    entry->modified = ++folder().clock;
    note_on(*entry, "resize", ",\"size\":" + std::to_string(size));
    return true;
}

CopyResult copy_file_data(const File& from, const File& to, std::error_code& error) {
    const Entry* source = entry_of(from);
    Entry* target = entry_of(to);
    if (!source || !target) {
        error = code(EBADF);
        return source ? CopyResult::write_failed : CopyResult::read_failed;
    }
    error.clear();
    set_size(*target, 0);
    for (const auto& [start, piece] : source->pieces) place(*target, start, piece);
    set_size(*target, source->size);
    const std::string* source_name = name_of(*source);
    if (source_name)
        note_on(*target, "copy", ",\"from\":" + json_text(*source_name) + ",\"length\":" + std::to_string(source->size));
    return CopyResult::copied;
}

bool flush_to_disk(const File& file, std::error_code& error) {
    const Entry* entry = entry_of(file);
    if (!entry) {
        error = code(EBADF);
        return false;
    }
    error.clear();
    note_on(*entry, "flush");
    return true;
}

bool close(File& file, std::error_code& error) {
    error.clear();
    if (file.fd < 0) return true;
    if (const Entry* entry = entry_of(file)) note_on(*entry, "close");
    folder().open.erase(static_cast<std::uint64_t>(file.fd));
    file.fd = -1;
    return true;
}

bool try_lock(const File& file, std::error_code& error) {
    error.clear();
    const Entry* entry = entry_of(file);
    return folder().lock_held || (entry && entry->made_by_run);
}

// The page's Web Lock is the run's one lock: no lock file is made, and the
// page is no process of the machine the folder lies on.
bool keeps_lock_files() { return false; }
ProcessIdentity this_process() { return {}; }
bool process_lives(std::uint64_t, std::uint64_t& start) {
    start = 0;
    return false;
}
std::string host_name() { return {}; }
bool move_to_free_name(const std::string&, const std::string&, std::error_code& error) {
    error = code(ENOTSUP);
    return false;
}
std::int64_t time_now() { return folder().clock; }

bool replace_file(const std::string& from, const std::string& to, std::error_code& error) {
    if (holds_nul(from, error) || holds_nul(to, error)) return false;
    const std::shared_ptr<Entry> entry = find(from);
    if (!entry) {
        error = code(ENOENT);
        return false;
    }
    const std::shared_ptr<Entry> replaced = find(to);
    if (replaced && replaced->kind == Kind::folder) {
        error = code(EISDIR);
        return false;
    }
    error.clear();
    if (from == to) return true;
    folder().names.erase(from);
    folder().names[to] = entry;
    note("{\"op\":\"rename\",\"from\":" + json_text(from) + ",\"name\":" + json_text(to) + "}");
    return true;
}

bool flush_folder_of(const std::string&, std::error_code& error) {
    error.clear();
    return true;
}

bool remove_file(const std::string& path, std::error_code& error) {
    if (holds_nul(path, error)) return false;
    error.clear();
    const std::shared_ptr<Entry> entry = find(path);
    if (!entry) return true;
    if (entry->kind == Kind::folder) {
        error = code(EISDIR);
        return false;
    }
    folder().names.erase(path);
    note("{\"op\":\"remove\",\"name\":" + json_text(path) + "}");
    return true;
}

std::vector<std::string> folder_entries(const std::string& folder_part, std::error_code& error) {
    std::vector<std::string> names;
    if (!folder_part.empty()) {
        error = code(ENOENT);
        return names;
    }
    error.clear();
    for (const auto& [name, entry] : folder().names) names.push_back(name);
    return names;
}

// --- Interruptions: a closed tab ends the run at once, and the journal puts the
// archive back at the next run, as after a power loss. ------------------------------

void hold_interruptions() {}
void release_interruptions(bool) {}
bool interruption_requested() { return false; }

// --- The console: the page has none, but the parts must be there. --------------------

void report_broken_pipes_as_errors() {}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

ConsoleStreams console_streams() { return {std::cin, std::cout, std::cerr}; }

bool owns_console_window() { return false; }

void wait_for_enter(std::ostream&) {}

}  // namespace platform

#endif  // __EMSCRIPTEN__
