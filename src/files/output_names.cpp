#include "files/output_names.h"

#include <iterator>
#include <utility>

#include "base/fatal.h"
#include "files/backup.h"
#include "files/new_file.h"
#include "files/save_journal.h"
#include "files/table_record.h"

void check_output_names(const std::string& archive_path, const std::vector<OutputName>& outputs) {
    // The archive's own files, also those that do not exist yet: a report
    // named like the record would replace the record this very run makes,
    // one named like a set-aside journal the journal this run set aside.
    const std::string kept[] = {archive_path, table_record_path(archive_path), save_journal_path(archive_path),
                                set_aside_journal_path(archive_path), backup_path(archive_path)};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string& output = outputs[i].name;
        // A journal set aside when the first name was taken, and a record
        // kept when it gave way, are kept as well.
        std::vector<std::string> needed(std::begin(kept), std::end(kept));
        for (std::string numbered : {numbered_set_aside_path_like(archive_path, output),
                                     kept_record_path_like(archive_path, output)})
            if (!numbered.empty()) needed.push_back(std::move(numbered));
        for (const std::string& file : needed)
            if (paths_name_one_place(output, file))
                fatal("will not write " + shown_name(output) + ": it is " + shown_name(file) +
                      ", which the archive needs");
        for (std::size_t j = 0; j < i; ++j)
            if (paths_name_one_place(output, outputs[j].name))
                fatal("will not write " + shown_name(output) + " twice: " + outputs[j].named_by + " and " +
                      outputs[i].named_by + " both name it");
        require_writable_name(output);
    }
}
