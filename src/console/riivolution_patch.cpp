#include "console/riivolution_patch.h"

#include <system_error>

#include "base/fatal.h"
#include "platform/platform.h"

namespace {

bool ends_in_separator(const std::string& path) {
    if (path.empty()) return false;
#ifdef _WIN32
    if (path.back() == '\\') return true;
#endif
    return path.back() == '/';
}

// The folders a file of the patch lies in, outermost first: "riivolution"
// for "riivolution/x.xml", "velmora" then "velmora/w" for "velmora/w/f.bin".
std::vector<std::string> folders_of(const std::string& name) {
    std::vector<std::string> folders;
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        folders.push_back(name.substr(0, slash));
    return folders;
}

void make_folder_for_patch(PreparedPatch& patch, const std::string& path) {
    for (const std::string& made : patch.made_folders)
        if (made == path) return;
    bool made = false;
    std::error_code error;
    if (!platform::make_folder(path, made, error))
        fatal("cannot make the folder " + shown_name(path) + " for the patch: " + error.message() +
              "; give --riivolution a folder that can be written");
    if (made) patch.made_folders.push_back(path);
}

}  // namespace

PreparedPatch::~PreparedPatch() {
    if (committed) return;
    files.clear();  // the temporaries go first, then the folders they were in
    std::error_code ignored;
    for (auto made = made_folders.rbegin(); made != made_folders.rend(); ++made)
        platform::remove_empty_folder(*made, ignored);
}

std::string patch_file_path(const std::string& folder, const std::string& name) {
    return ends_in_separator(folder) ? folder + name : folder + "/" + name;
}

PreparedPatch prepare_patch(const std::string& folder, const std::vector<PatchFile>& files) {
    PreparedPatch patch;
    patch.folder = folder;
    make_folder_for_patch(patch, folder);
    for (const PatchFile& file : files) {
        for (const std::string& inner : folders_of(file.name))
            make_folder_for_patch(patch, patch_file_path(folder, inner));
        const std::string path = patch_file_path(folder, file.name);
        require_writable_name(path);  // a folder in the way would stop the commits half done
        remove_litter(path);          // what a killed patch run left there
        patch.files.push_back(prepare_new_file(path, file.bytes));
    }
    return patch;
}

void commit_patch(PreparedPatch& patch) {
    for (NewFile& file : patch.files) commit_new_file(file);
    patch.committed = true;
}
