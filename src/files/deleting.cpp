// Deleting the files a name matches.

#include <string>

#include "files/channel_table.hpp"
#include "files/file_names.hpp"
#include "files/refusals.hpp"
#include "files/text_files.hpp"
#include "frame/error_numbers.hpp"
#include "frame/raise.hpp"
#include "platform/platform.hpp"

namespace korvel::files {

void delete_file(console::StrArg name) {
    // Device words are not recognised here: their colon is a refused character.
    const FullPathName full = full_path_name(name.view());
    platform::FileSystem& fs = platform::files();
    platform::SearchArea area;
    const platform::Answer first = fs.find_first(full.path, area);
    if (!first.ok()) {
        refusal_of(first, Call::search);
        frame::raise_error(errors::kFileNotFound);
    }
    const std::string directory = full.path.substr(0, full.path.find_last_of("\\/") + 1);
    for (;;) {
        const std::string found = directory + area.name;
        if (open_elsewhere(found, false)) frame::raise_error(errors::kFileAlreadyOpen);
        const platform::Answer removed = fs.remove(found);
        if (!removed.ok()) {
            const Refusal refusal = refusal_of(removed, Call::remove);
            frame::raise_error(refusal.code == dos::kAccessDenied ? errors::kPathFileAccessError
                                                                  : errors::kFileNotFound);
        }
        const platform::Answer next = fs.find_next(area);
        if (!next.ok()) {
            refusal_of(next, Call::search);
            break;
        }
    }
    name.consume();
}

}  // namespace korvel::files
