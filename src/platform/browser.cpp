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

#include "base/text_codes.h"
#include "platform/piece_table.h"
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

struct Entry {
    std::uint64_t id = 0;
    Kind kind = Kind::regular;
    PieceTable content;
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
    std::size_t step_count = 0;
};

Folder& folder() {
    static Folder the_folder;
    return the_folder;
}

std::error_code code(int number) { return {number, std::generic_category()}; }

void note(const std::string& step) {
    std::string& steps = folder().steps;
    if (steps.size() > 1) steps += ",";
    steps += "\n" + step;
    ++folder().step_count;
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
        note("{\"op\":\"" + op + "\",\"name\":" + json_string(*name) + rest + "}");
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

// A write, which gives the file another date.
void place_written(Entry& entry, std::int64_t offset, const Piece& piece) {
    place(entry.content, offset, piece);
    entry.modified = ++folder().clock;
}

FileInfo info_from(const Entry& entry) {
    FileInfo info;
    info.kind = entry.kind;
    info.size = entry.content.size;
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
    entry->content.size = size;
    entry->modified = modified;
    if (size > 0) entry->content.pieces.emplace(0, Piece{size, handed, 0, nullptr, 0});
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

std::size_t step_count() { return folder().step_count; }

std::string pieces_json(const std::string& name) {
    const std::shared_ptr<Entry> entry = find(name);
    if (!entry || entry->kind != Kind::regular) return "null";
    std::string out = "[";
    for (const auto& [start, piece] : entry->content.pieces) {
        if (out.size() > 1) out += ",";
        if (piece.data)
            out += "{\"data\":\"" +
                   base64(std::span(piece.data->data() + piece.data_offset, static_cast<std::size_t>(piece.length))) +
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

File open_own_file(const std::string& path, Access access, std::error_code& error) {
    return open_existing(path, access, error);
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
    note("{\"op\":\"create\",\"name\":" + json_string(path) + "}");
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
    return entry->content.size;
}

std::size_t read_at(const File& file, std::int64_t offset, std::span<std::uint8_t> bytes, std::error_code& error) {
    const Entry* entry = entry_of(file);
    if (!entry) {
        error = code(EBADF);
        return 0;
    }
    error.clear();
    const ReadHanded read_handed = [](int handed, std::int64_t at, std::span<std::uint8_t> into) {
        return browser_read(handed, into.data(), into.size(), static_cast<double>(at)) ==
               static_cast<double>(into.size());
    };
    bool read_failed = false;
    const std::size_t got = read_pieces(entry->content, offset, bytes, read_handed, read_failed);
    if (read_failed) error = code(EIO);
    return got;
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
    place_written(*entry, offset, Piece{static_cast<std::int64_t>(bytes.size()), -1, 0, data, 0});
    note_on(*entry, "write", ",\"offset\":" + std::to_string(offset) + ",\"data\":\"" +
                                 base64(bytes) + "\"");
    return true;
}

bool resize(const File& file, std::int64_t size, std::error_code& error) {
    Entry* entry = entry_of(file);
    if (!entry) {
        error = code(EBADF);
        return false;
    }
    error.clear();
    set_size(entry->content, size);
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
    set_size(target->content, 0);
    for (const auto& [start, piece] : source->content.pieces) place_written(*target, start, piece);
    set_size(target->content, source->content.size);
    const std::string* source_name = name_of(*source);
    if (source_name)
        note_on(*target, "copy", ",\"from\":" + json_string(*source_name) + ",\"length\":" + std::to_string(source->content.size));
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

bool flush_data_to_disk(const File& file, std::error_code& error) { return flush_to_disk(file, error); }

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
    note("{\"op\":\"rename\",\"from\":" + json_string(from) + ",\"name\":" + json_string(to) + "}");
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
    note("{\"op\":\"remove\",\"name\":" + json_string(path) + "}");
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
