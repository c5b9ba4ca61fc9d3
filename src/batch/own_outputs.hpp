#pragma once
// korvel's own outputs: NAME5.MTH beside NAME.MTH (any case) is what korvel
// made of NAME.MTH, and converting it again would make NAME55.MTH.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::batch {

// The name korvel takes a document by: everything before the first ".",
// raised to capitals (korvel does the same with its command line).
std::string korvel_name(std::string_view file_name);

// True when the file name ends in ".MTH" in any case.
bool has_document_extension(std::string_view file_name);

// The names of a directory's documents, for finding the source of an
// output: each name with its form in capitals.
class DocumentNames {
public:
    void add(std::string name);
    // Sorts what was added; call once, before source_of.
    void seal();
    // The file NAME.MTH (any case) of which `file_name` (NAME5, NAME5.MTH,
    // any case) would be korvel's output, when it is there.
    std::optional<std::string> source_of(std::string_view file_name) const;

private:
    std::vector<std::pair<std::string, std::string>> names_;  // capitals, as on disk
};

}  // namespace korvel::batch
