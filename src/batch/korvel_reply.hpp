#pragma once
// What one run of korvel said about a document, read from everything it wrote
// (standard output and standard error together) and its exit status.

#include <string>
#include <string_view>

namespace korvel::batch {

struct Reply {
    bool converted = false;
    std::string text;  // "converted to " + the new document, or korvel's message
};

// Converted: status 0 and a line "File NAME created" (the last such line
// names the new document, shown after `shown_directory`). Otherwise the
// message: the text before " in module KORVEL " on the first line that holds
// it (the error report), else the first line that is not empty, else
// "korvel ended with exit status N". CRs are dropped before the lines are
// read.
Reply read_reply(std::string_view output, int status, std::string_view shown_directory);

}  // namespace korvel::batch
