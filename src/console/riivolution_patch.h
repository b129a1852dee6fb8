// The patch run's files on the disk: the folders of the patch made where
// missing, every file prepared under a temporary name before any takes its
// own, so a run that fails leaves nothing in the patch folder, and one that
// is cut short no XML that names a missing file.
#pragma once

#include <string>
#include <vector>

#include "files/new_file.h"
#include "report/riivolution.h"

struct PreparedPatch {
    PreparedPatch() = default;
    ~PreparedPatch();  // a patch not committed takes its temporaries and new folders away
    PreparedPatch(PreparedPatch&&) = default;
    PreparedPatch(const PreparedPatch&) = delete;
    PreparedPatch& operator=(const PreparedPatch&) = delete;
    PreparedPatch& operator=(PreparedPatch&&) = delete;

    std::string folder;                      // as --riivolution names it
    std::vector<std::string> made_folders;   // made by this run, outermost first
    std::vector<NewFile> files;              // in the order to commit them
    bool committed = false;
};

// `folder` joined with a patch file's name.
std::string patch_file_path(const std::string& folder, const std::string& name);

// Ends the program, with nothing left in `folder`, when a folder or a file of
// the patch cannot be made there.
PreparedPatch prepare_patch(const std::string& folder, const std::vector<PatchFile>& files);

// Every file takes its own name, in order.
void commit_patch(PreparedPatch& patch);
