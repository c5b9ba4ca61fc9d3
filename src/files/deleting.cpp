// Deleting the files a name matches.

#include <string>

#include "files/channel_table.hpp"
#include "files/file_names.hpp"
#include "files/refusals.hpp"
#include "files/text_files.hpp"
#include "errors/error_numbers.hpp"
#include "errors/raise.hpp"
#include "platform/platform.hpp"

namespace korvel::files {

void delete_file(strings::StrArg name) {
    // Device words are not recognised here: their colon is a refused character.
    const FullPathName full = full_path_name(name.view());
    platform::FileSystem& fs = platform::files();
    platform::SearchArea area;
    namespace dos = platform::dos;
    const platform::HostReply first = fs.find_first(full.path, area);
    if (!first.ok()) {
        // A directory that could not be listed for want of a handle is no
        // missing file.
        errors::raise_error(table_number(first, {{dos::kNoHandleLeft, 0, errors::kTooManyFiles}}, errors::kFileNotFound));
    }
    const std::string directory = full.path.substr(0, full.path.find_last_of("\\/") + 1);
    for (;;) {
        const std::string found = directory + area.name;
        if (open_elsewhere(found, false)) errors::raise_error(errors::kFileAlreadyOpen);
        const platform::HostReply removed = fs.remove(found);
        // 75 for a read-only file, 70 for one another process holds locked,
        // 67 when no handle is left to lock it with.
        if (!removed.ok()) {
            errors::raise_error(table_number(removed,
                                             {{dos::kAccessDenied, 0, kDenied},
                                              {dos::kNoHandleLeft, 0, errors::kTooManyFiles}},
                                             errors::kFileNotFound));
        }
        note_removed(found);
        // Nothing more to find ends the search; a failing disk ends the run.
        const platform::HostReply next = fs.find_next(area);
        if (!next.ok()) {
            if (beyond_table(next)) errors::raise_error(refusal_number(next, errors::kFileNotFound));
            break;
        }
    }
    name.consume();
}

}  // namespace korvel::files
