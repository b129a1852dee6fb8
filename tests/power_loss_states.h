// The states a power cut may leave a folder in, worked out from an strace of
// a run in it: the run's calls read from the trace, a file system that keeps
// for every file and every folder entry what has reached the disk (durable)
// apart from what only the running system sees (volatile), and every mix of
// the two that a cut at any point of the run could leave.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace power_loss {

// A file's bytes. An archive is held from `base` on: the bytes before it are
// the synthetic archive's, which the tool never writes (the model refuses a
// write there), so a state need not carry 180 MB of them.
struct Content {
    std::int64_t base = 0;
    std::string bytes;
    std::int64_t size() const { return base + static_cast<std::int64_t>(bytes.size()); }
    auto operator<=>(const Content&) const = default;
};

// A folder's files by name.
using Folder = std::map<std::string, Content>;

// The names of the files that differ between the two folders, or "".
std::string differences(const Folder& a, const Folder& b);

// One system call as `strace -f -qq -y -xx` shows it: its arguments as
// strace wrote them, its result (negative when it failed).
struct Call {
    std::string name;
    std::vector<std::string> arguments;
    std::int64_t result = 0;
    std::string line;
};

// The calls of a trace; throws on a line it cannot read whole (a string cut
// short by strace's -s, a call split by another thread).
std::vector<Call> parse_trace(const std::string& text);

// A change of a file's data that has not reached the disk yet.
struct DataChange {
    bool resize = false;  // to `offset` bytes, else `bytes` written at `offset`
    std::int64_t offset = 0;
    std::string bytes;
};

struct Inode {
    Content durable;
    std::vector<DataChange> unflushed;
};

// A change of a folder entry that has not reached the disk yet.
struct NameChange {
    enum class Kind { create, rename, link, remove } kind;
    std::string from, to;  // create: `to`; remove: `from`
    std::size_t inode = 0;
};

struct Model {
    std::string folder;  // its full path, as strace shows it: the tool runs there
    std::vector<Inode> inodes;
    std::map<std::string, std::size_t> durable_names, volatile_names;
    std::vector<NameChange> unflushed_names;
};

// A folder whose files are all on the disk, at `full_path`.
Model model_of(const Folder& files, const std::string& full_path);

// `call` done on the model. Calls that touch nothing in the folder change
// nothing; one that touches it in a way the model does not know throws.
void apply(Model& model, const Call& call);

// The folder as the running system sees it.
Folder volatile_folder(const Model& model);

// A state a power cut may leave, and how it came about.
struct CrashState {
    Folder files;
    std::string how;
};

// Every state a power cut now could leave, but those already `seen` (by
// digest). The unflushed entry changes reach the disk in their order, as a
// file system that journals its metadata commits them: a cut keeps the first
// of them, none to all; and, out of order, all of them but one. (Every
// subset would be thousands of states: a run makes a dozen entry changes,
// its lock files', before its first folder flush.) The data of a file
// reaches the disk apart from its entry: for each file with unflushed data,
// those changes are all dropped, all kept, or only their first or only their
// second half of bytes kept (the write where the half falls cut in two).
void add_crash_states(const Model& model, const std::string& point, std::vector<CrashState>& states,
                      std::set<std::array<std::uint8_t, 64>>& seen);

// A short description of a call: its name and the first file it names.
std::string describe(const Model& model, const Call& call);

}  // namespace power_loss
