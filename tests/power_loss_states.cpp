/*
 * Replays a strace log of file calls on a model of one folder and lists the folder contents a
 * power loss could leave behind. The log is parsed into calls, the model starts from the given
 * files, and the calls must be applied in log order, since each is judged against the names the
 * earlier ones left. The model keeps the names and data that are on disk apart from the unflushed
 * changes made since, and a flush of a file or of the folder settles its own part. Both name maps
 * index one list of inodes, from which nothing is removed.
 */
#include "power_loss_states.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "base/sha512.h"

namespace power_loss {

namespace {

// Stops the run instead of skipping the call, because a change left out of the model would leave
// crash states out too.
[[noreturn]] void unknown(const Call& call, const std::string& why) {
    throw std::runtime_error("the power-loss model cannot follow this call (" + why + "): " + call.line);
}

// strace -xx writes every byte of a string and of a path as \xHH.
std::string unescape(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        if (i + 3 >= text.size()) throw std::runtime_error("a cut escape in a trace");
        if (text[i + 1] != 'x') throw std::runtime_error("an escape other than \\xHH in a trace");
        // For \x2f the two digits are read in base 16 and give 47, the slash. Adding 3 to i steps
        // onto the last digit, and the loop's own increment steps past it.
        bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
        i += 3;
    }
    return bytes;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Split at the commas between arguments, not those inside a string, a
// structure, an array or an fd's path.
std::vector<std::string> split_arguments(std::string_view text) {
    std::vector<std::string> arguments;
    int depth = 0;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\') ++i;
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[' || c == '{' || c == '<') {
            ++depth;
        } else if (c == ']' || c == '}' || c == '>') {
            --depth;
        } else if (c == ',' && depth == 0) {
            arguments.emplace_back(trimmed(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    // The last argument has no comma after it. The test for empty text gives a call without
    // arguments an empty list, not one empty argument.
    if (!trimmed(text.substr(start)).empty()) arguments.emplace_back(trimmed(text.substr(start)));
    return arguments;
}

// Nothing for a line that is no call (a signal, an exit).
bool parse_line(std::string_view line, Call& call) {
    // With -f every line starts with the pid.
    while (!line.empty() && line.front() >= '0' && line.front() <= '9') line.remove_prefix(1);
    line = trimmed(line);
    if (line.empty() || line.starts_with("---") || line.starts_with("+++")) return false;
    call.line = std::string(line);
    if (line.find("<unfinished ...>") != std::string_view::npos || line.find(" resumed>") != std::string_view::npos)
        throw std::runtime_error("a call split by another thread's, which this trace cannot order: " + call.line);
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(") = ");
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        throw std::runtime_error("a trace line that is not a call: " + call.line);
    call.name = std::string(line.substr(0, open));
    call.arguments = split_arguments(line.substr(open + 1, close - open - 1));
    for (const std::string& argument : call.arguments)
        if (argument.starts_with("\"") && argument.ends_with("\"..."))
            throw std::runtime_error("a string cut short in the trace (raise strace's -s): " + call.line);
    const std::string result(line.substr(close + 4));
    // The result must begin with a digit or a minus sign; strace prints a question mark for a call
    // that did not return, which is refused here.
    if (result.empty() || result.find_first_of("-0123456789") != 0)
        throw std::runtime_error("a call without its result: " + call.line);
    // Reads the leading number and ignores the rest: -1 ENOENT (...) gives -1, 3<...> gives 3, and
    // an address such as 0x7f00 gives 0, which still counts as success.
    call.result = std::stoll(result);
    return true;
}

// Cuts off the quotes before decoding, so a \x22 in the data is not mistaken for the closing one.
// The size check catches a lone quote, which is both front and back.
std::string quoted(const Call& call, std::size_t index) {
    if (index >= call.arguments.size()) unknown(call, "an argument is missing");
    const std::string& argument = call.arguments[index];
    if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"') unknown(call, "not a string");
    return unescape(std::string_view(argument).substr(1, argument.size() - 2));
}

// The path strace -y shows beside an fd ("5<...>", "AT_FDCWD<...>").
std::string path_of_fd(const Call& call, std::size_t index) {
    if (index >= call.arguments.size()) unknown(call, "an argument is missing");
    const std::string& argument = call.arguments[index];
    const std::size_t open = argument.find('<');
    if (open == std::string::npos || argument.back() != '>') unknown(call, "an fd without its path");
    return unescape(std::string_view(argument).substr(open + 1, argument.size() - open - 2));
}

std::int64_t number(const Call& call, std::size_t index) {
    if (index >= call.arguments.size()) unknown(call, "an argument is missing");
    return std::stoll(call.arguments[index]);
}

// Whether the flags argument ("O_RDWR|O_CREAT|...") holds `flag`.
bool has_flag(const Call& call, std::size_t index, std::string_view flag) {
    if (index >= call.arguments.size()) return false;
    std::string_view rest = call.arguments[index];
    for (;;) {
        const std::size_t bar = rest.find('|');
        // Whole names are compared, so a flag is not found inside a longer one. With no bar left,
        // substr takes all of rest, so the last name is compared too.
        if (rest.substr(0, bar) == flag) return true;
        if (bar == std::string_view::npos) return false;
        rest.remove_prefix(bar + 1);
    }
}

// `path` against `folder`, with "." and ".." worked out.
std::string joined(const std::string& folder, const std::string& path) {
    // Works on the text alone and follows no symbolic links. With folder /a/b, the path ../c//./d
    // becomes /a/b/../c//./d and then /a/c/d, as the .. drops b. An absolute path ignores the
    // folder, and a .. at the root has nothing to drop.
    const std::string whole = path.starts_with("/") ? path : folder + "/" + path;
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= whole.size();) {
        std::size_t slash = whole.find('/', at);
        if (slash == std::string::npos) slash = whole.size();
        const std::string part = whole.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    return result.empty() ? "/" : result;
}

// Where a full path lies: the folder itself, one of its files, or elsewhere.
enum class Where { folder, file, elsewhere };

// Sets name for Where::file and leaves it alone otherwise. Direct children alone count as files:
// with folder /a/b, /a/b/c is the file c while /a/b/c/d lies elsewhere. A text without a slash,
// such as pipe:[7] for a pipe, is compared whole and so lies elsewhere too.
Where where_is(const Model& model, const std::string& full_path, std::string& name) {
    if (full_path == model.folder) return Where::folder;
    const std::size_t slash = full_path.rfind('/');
    if (full_path.substr(0, slash) != model.folder) return Where::elsewhere;
    name = full_path.substr(slash + 1);
    return Where::file;
}

// Offsets count from the start of the real file, while bytes begins at base. A write past the end
// fills the gap with zeros: with base 100 and 3 bytes held, 2 bytes at offset 104 go to index 4,
// the content grows to 6 and index 3 becomes zero.
void write_into(Content& content, std::int64_t offset, std::string_view bytes) {
    if (offset < content.base) throw std::runtime_error("a write before the part of the archive the model holds");
    const auto from = static_cast<std::size_t>(offset - content.base);
    if (content.bytes.size() < from + bytes.size()) content.bytes.resize(from + bytes.size(), '\0');
    std::copy(bytes.begin(), bytes.end(), content.bytes.begin() + static_cast<std::ptrdiff_t>(from));
}

void resize(Content& content, std::int64_t size) {
    if (size < content.base) throw std::runtime_error("a file cut shorter than the part the model holds");
    content.bytes.resize(static_cast<std::size_t>(size - content.base), '\0');
}

// How much of a file's unflushed data reached the disk. KEPT_NAMES is read with the same index as
// EVERY_WAY_KEPT, so the two lists must keep the same order.
enum class Kept { none, first_half, second_half, all };
constexpr Kept EVERY_WAY_KEPT[] = {Kept::none, Kept::first_half, Kept::second_half, Kept::all};
constexpr const char* KEPT_NAMES[] = {"unflushed data dropped", "first half of its unflushed bytes kept",
                                      "second half of its unflushed bytes kept", "unflushed data kept"};

// The file as the disk holds it when `kept` of its unflushed changes got there.
Content contents(const Inode& inode, Kept kept) {
    Content content = inode.durable;
    std::size_t total = 0;
    for (const DataChange& change : inode.unflushed) total += change.bytes.size();
    // The halves are measured over the bytes of all changes together. With changes of 6 and 4
    // bytes the total is 10 and half is 5: cut is 5 for the first and 0 for the second. The first
    // half is then 5 bytes of the first change, and the second half is its last byte and all 4 of
    // the other.
    const std::size_t half = total / 2;
    std::size_t at = 0;  // unflushed bytes before this change
    for (const DataChange& change : inode.unflushed) {
        const std::size_t length = change.bytes.size();
        const std::size_t cut = std::clamp(half, at, at + length) - at;  // bytes of this change in the first half
        // A resize has no bytes to split and goes with one half by its place in the sequence. When
        // there are no bytes at all half is 0, so resizes fall to the second half and the first
        // half equals the durable content.
        const bool in_first_half = at < half;
        if (change.resize) {
            if (kept == Kept::all || (kept == Kept::first_half && in_first_half) ||
                (kept == Kept::second_half && !in_first_half))
                resize(content, change.offset);
        } else if (kept == Kept::all) {
            write_into(content, change.offset, change.bytes);
        } else if (kept == Kept::first_half && cut > 0) {
            write_into(content, change.offset, std::string_view(change.bytes).substr(0, cut));
        } else if (kept == Kept::second_half && cut < length) {
            write_into(content, change.offset + static_cast<std::int64_t>(cut),
                       std::string_view(change.bytes).substr(cut));
        }
        at += length;
    }
    return content;
}

// Applies one entry change to the map it is given, be it the current names or those of a crash
// state. A rename or link looks its inode up in that map, so the change's own inode field counts
// for a create alone.
void change_name(std::map<std::string, std::size_t>& names, const NameChange& change) {
    switch (change.kind) {
        case NameChange::Kind::create: names[change.to] = change.inode; break;
        case NameChange::Kind::rename:
        case NameChange::Kind::link: {
            // Undone before it, the file it names may have no name yet.
            const auto from = names.find(change.from);
            if (from == names.end()) break;
            const std::size_t inode = from->second;
            // The inode was copied out first, as erasing ends the iterator. Erasing before the
            // assignment also keeps a file that is renamed to its own name.
            if (change.kind == NameChange::Kind::rename) names.erase(from);
            names[change.to] = inode;
            break;
        }
        case NameChange::Kind::remove: names.erase(change.from); break;
    }
}

// Keeps the rule that replaying unflushed_names on durable_names gives volatile_names. The map is
// changed first because the move empties the change.
void record_name_change(Model& model, NameChange change) {
    change_name(model.volatile_names, change);
    model.unflushed_names.push_back(std::move(change));
}

std::string file_name(const Model& model, const std::string& full_path, const Call& call) {
    std::string name;
    if (where_is(model, full_path, name) != Where::file) unknown(call, "a path outside the folder beside one in it");
    return name;
}

// flags is the position of the flags argument, which differs between open and openat. Opening an
// unknown name without O_CREAT is let pass; a later write through it throws in inode_of_fd.
void open_at(Model& model, const Call& call, const std::string& full_path, std::size_t flags) {
    std::string name;
    if (where_is(model, full_path, name) != Where::file) return;
    const auto existing = model.volatile_names.find(name);
    if (existing == model.volatile_names.end()) {
        if (!has_flag(call, flags, "O_CREAT")) return;
        // The inode goes in first, as the create records its index, the last one in the list.
        model.inodes.emplace_back();
        record_name_change(model, {NameChange::Kind::create, "", name, model.inodes.size() - 1});
    } else if (has_flag(call, flags, "O_TRUNC")) {
        // Truncating is an unflushed change like a write, so a crash state may still hold the old
        // bytes.
        model.inodes[existing->second].unflushed.push_back({true, 0, ""});
    }
}

// A rename, or a second name for a file (`kind` link).
void rename_in(Model& model, const Call& call, const std::string& from, const std::string& to,
               NameChange::Kind kind = NameChange::Kind::rename) {
    std::string from_name, to_name;
    const Where from_where = where_is(model, from, from_name), to_where = where_is(model, to, to_name);
    if (from_where == Where::elsewhere && to_where == Where::elsewhere) return;
    from_name = file_name(model, from, call);
    to_name = file_name(model, to, call);
    if (!model.volatile_names.contains(from_name)) unknown(call, "a new name for a file the model does not know");
    record_name_change(model, {kind, from_name, to_name, 0});
}

void remove_in(Model& model, const Call& call, const std::string& full_path) {
    std::string name;
    if (where_is(model, full_path, name) != Where::file) return;
    if (!model.volatile_names.contains(name)) unknown(call, "a removal of a file the model does not know");
    // The inode stays in the list, because a crash state in which the removal did not reach the
    // disk still needs its content.
    record_name_change(model, {NameChange::Kind::remove, name, "", 0});
}

// The file a write-class call on an fd goes to, or nothing for one outside
// the folder.
Inode* inode_of_fd(Model& model, const Call& call, std::size_t index) {
    std::string name;
    switch (where_is(model, path_of_fd(call, index), name)) {
        case Where::elsewhere: return nullptr;
        case Where::folder: unknown(call, "a write to the folder itself");
        case Where::file: break;
    }
    const auto found = model.volatile_names.find(name);
    if (found == model.volatile_names.end()) unknown(call, "a file the model does not know");
    // The pointer goes into a vector, so it holds until an open adds an inode.
    return &model.inodes[found->second];
}

void flush(Model& model, const Call& call) {
    std::string name;
    const Where where = where_is(model, path_of_fd(call, 0), name);
    if (where == Where::folder) {
        // Flushing the folder settles names and no data; flushing a file settles data and no
        // names. A new file that was flushed can thus still be missing after a crash until its
        // folder is flushed too.
        model.durable_names = model.volatile_names;
        model.unflushed_names.clear();
    } else if (where == Where::file) {
        Inode& inode = *inode_of_fd(model, call, 0);
        inode.durable = contents(inode, Kept::all);
        inode.unflushed.clear();
    }
}

// Whether a call the model does not follow names the folder or a file in it.
bool touches_folder(const Model& model, const Call& call) {
    std::string name;
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        const std::string& argument = call.arguments[i];
        if (argument.ends_with(">") && argument.find('<') != std::string::npos &&
            where_is(model, path_of_fd(call, i), name) != Where::elsewhere)
            return true;
        // A string is taken as a path relative to the folder, so a bare word such as abc, path or
        // not, counts as a file in it. That errs towards stopping.
        if (argument.starts_with("\"") &&
            where_is(model, joined(model.folder, quoted(call, i)), name) != Where::elsewhere)
            return true;
    }
    return false;
}

std::string folder_digest_text(const Folder& files) {
    std::string text;
    // The zero bytes and the length in front of the content keep the entries apart, so bytes that
    // look like another file's header cannot make two different folders give the same text.
    for (const auto& [name, content] : files)
        text += name + '\0' + std::to_string(content.base) + '\0' + std::to_string(content.bytes.size()) + '\0' +
                content.bytes;
    return text;
}

}  // namespace

std::string differences(const Folder& a, const Folder& b) {
    std::set<std::string> names;
    for (const auto& entry : a) names.insert(entry.first);
    for (const auto& entry : b) names.insert(entry.first);
    std::string differing;
    for (const std::string& name : names) {
        const auto in_a = a.find(name), in_b = b.find(name);
        const std::string separator = differing.empty() ? "" : ", ";
        if (in_a == a.end() || in_b == b.end())
            differing += separator + name + (in_a == a.end() ? " (only in the second)" : " (only in the first)");
        else if (in_a->second != in_b->second)
            differing += separator + name + " (other bytes)";
    }
    return differing;
}

std::vector<Call> parse_trace(const std::string& text) {
    std::vector<Call> calls;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        Call call;
        if (parse_line(std::string_view(text).substr(at, end - at), call)) calls.push_back(std::move(call));
        at = end + 1;
    }
    return calls;
}

// The starting files count as fully on disk: both name maps agree and nothing is unflushed.
// full_path must be absolute and without a trailing slash, because where_is compares text.
Model model_of(const Folder& files, const std::string& full_path) {
    Model model;
    model.folder = full_path;
    for (const auto& [name, content] : files) {
        model.inodes.push_back({content, {}});
        model.durable_names[name] = model.volatile_names[name] = model.inodes.size() - 1;
    }
    return model;
}

void apply(Model& model, const Call& call) {
    if (call.result < 0) return;  // a failed call changes nothing
    const std::string& name = call.name;
    if (name == "pwrite64") {
        // A short write wrote only the first `result` bytes.
        if (Inode* inode = inode_of_fd(model, call, 0))
            inode->unflushed.push_back(
                {false, number(call, 3), quoted(call, 1).substr(0, static_cast<std::size_t>(call.result))});
    } else if (name == "write") {
        // The tool writes its files at an offset; a plain write goes to a stream.
        if (inode_of_fd(model, call, 0) != nullptr) unknown(call, "a write at the file's position");
    } else if (name == "ftruncate") {
        if (Inode* inode = inode_of_fd(model, call, 0)) inode->unflushed.push_back({true, number(call, 1), ""});
    } else if (name == "fsync" || name == "fdatasync") {
        flush(model, call);
    } else if (name == "openat") {
        open_at(model, call, joined(path_of_fd(call, 0), quoted(call, 1)), 2);
    } else if (name == "open") {
        // Relative paths in calls without a folder fd are resolved against the model's folder, so
        // the traced program is taken to run with it as its working directory.
        open_at(model, call, joined(model.folder, quoted(call, 0)), 1);
    } else if (name == "rename") {
        rename_in(model, call, joined(model.folder, quoted(call, 0)), joined(model.folder, quoted(call, 1)));
    } else if (name == "renameat" || name == "renameat2") {
        if (name == "renameat2" && has_flag(call, 4, "RENAME_EXCHANGE")) unknown(call, "an exchange");
        rename_in(model, call, joined(path_of_fd(call, 0), quoted(call, 1)),
                  joined(path_of_fd(call, 2), quoted(call, 3)));
    } else if (name == "link") {
        rename_in(model, call, joined(model.folder, quoted(call, 0)), joined(model.folder, quoted(call, 1)),
                  NameChange::Kind::link);
    } else if (name == "linkat") {
        rename_in(model, call, joined(path_of_fd(call, 0), quoted(call, 1)),
                  joined(path_of_fd(call, 2), quoted(call, 3)), NameChange::Kind::link);
    } else if (name == "unlink") {
        remove_in(model, call, joined(model.folder, quoted(call, 0)));
    } else if (name == "unlinkat") {
        if (has_flag(call, 2, "AT_REMOVEDIR")) unknown(call, "a folder removed");
        remove_in(model, call, joined(path_of_fd(call, 0), quoted(call, 1)));
    } else if (touches_folder(model, call)) {
        unknown(call, "a call the model does not know");
    }
}

Folder volatile_folder(const Model& model) {
    Folder files;
    for (const auto& [name, inode] : model.volatile_names) files[name] = contents(model.inodes[inode], Kept::all);
    return files;
}

// Adds one state for each choice of surviving entry changes and of data kept per file. With the
// same seen passed for several points, a state that arises again is recorded under the first point
// alone.
void add_crash_states(const Model& model, const std::string& point, std::vector<CrashState>& states,
                      std::set<std::array<std::uint8_t, 64>>& seen) {
    const std::size_t name_changes = model.unflushed_names.size();
    // The first `kept_changes` of the unflushed entry changes, or (from
    // name_changes + 1 on) all of them but one.
    for (std::size_t way_of_names = 0; way_of_names <= 2 * name_changes; ++way_of_names) {
        // With 3 unflushed entry changes, ways 0 to 3 keep that many from the front, and ways 4 to
        // 6 leave out change 0, 1 or 2 and keep the rest. Leaving out the last gives the same
        // names as way 2, and seen drops the repeat.
        const bool all_but_one = way_of_names > name_changes;
        const std::size_t kept_changes = all_but_one ? name_changes : way_of_names;
        const std::size_t left_out = all_but_one ? way_of_names - name_changes - 1 : name_changes;
        std::map<std::string, std::size_t> names = model.durable_names;
        for (std::size_t i = 0; i < kept_changes; ++i)
            if (i != left_out) change_name(names, model.unflushed_names[i]);
        std::string how = point;
        if (all_but_one)
            how += "; unflushed entry change " + std::to_string(left_out + 1) + " of " + std::to_string(name_changes) +
                   " undone, the others kept";
        else if (name_changes > 0)
            how += "; the first " + std::to_string(kept_changes) + " of its " + std::to_string(name_changes) +
                   " unflushed entry changes kept";
        // The files under these names whose data has unflushed changes (a
        // file with two names, once).
        std::map<std::size_t, std::string> unflushed;
        // Keyed by inode, so emplace keeps the first name and ignores a second. Files without a
        // surviving name are left out, as their data would not show in the folder.
        for (const auto& [name, inode] : names)
            if (!model.inodes[inode].unflushed.empty()) unflushed.emplace(inode, name);
        // Each file multiplies the states by 4, so 6 files already give 4096 for one set of names.
        if (unflushed.size() > 6) throw std::runtime_error("too many files with unflushed data at once");
        std::size_t ways = 1;
        for (std::size_t i = 0; i < unflushed.size(); ++i) ways *= std::size(EVERY_WAY_KEPT);
        for (std::size_t way = 0; way < ways; ++way) {
            CrashState state{{}, how};
            std::map<std::size_t, Kept> kept;
            std::size_t rest = way;
            for (const auto& [inode, name] : unflushed) {
                // way is read as a number in base 4 with one digit per file. For two files and way
                // 6, the digits are 6 % 4 = 2 and then 1: second half for the first file, first
                // half for the second.
                const std::size_t choice = rest % std::size(EVERY_WAY_KEPT);
                rest /= std::size(EVERY_WAY_KEPT);
                kept[inode] = EVERY_WAY_KEPT[choice];
                state.how += "; " + name + ": " + KEPT_NAMES[choice];
            }
            // Two names of one inode share its choice and so hold the same bytes. An inode with
            // nothing unflushed has no choice, and Kept::all gives its durable content.
            for (const auto& [name, inode] : names)
                state.files[name] = contents(model.inodes[inode], kept.contains(inode) ? kept[inode] : Kept::all);
            if (seen.insert(sha512(folder_digest_text(state.files))).second) states.push_back(std::move(state));
        }
    }
}

// Gives a short label for a call, such as openat a.tmp or fsync of the folder. Strings of the
// write calls are skipped, as they are data and not paths.
std::string describe(const Model& model, const Call& call) {
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        const std::string& argument = call.arguments[i];
        if (argument.starts_with("\"") && call.name != "pwrite64" && call.name != "write") {
            const std::string path = quoted(call, i);
            return call.name + " " + path.substr(path.rfind('/') + 1);
        }
        if (argument.ends_with(">") && argument.find('<') != std::string::npos) {
            const std::string path = path_of_fd(call, i);
            if (call.name.starts_with("open")) continue;  // the folder it opens in; its name follows
            return call.name + " " + (path == model.folder ? "of the folder" : path.substr(path.rfind('/') + 1));
        }
    }
    return call.name;
}

}  // namespace power_loss
