#pragma once
// The documents of a batch, in the order korvel-all converts them and shows
// their lines: the names given, and the trees of the directories given.

#include <string>
#include <vector>

namespace korvel::batch {

struct Document {
    std::string shown;      // the document as its line shows it
    std::string directory;  // where korvel runs: the path as given ("." for none)
    std::string shown_directory;  // what the line puts before korvel's new name
    std::string name;       // korvel's argument: the last component
    std::string skip_text;  // not empty: the line's text instead of a run
    bool skip_fails = false;  // the text above reports a failure, not a skip
};

// The documents of the names given: a name that is a directory stands for
// every document below it (a file whose name ends in ".MTH" in any case;
// each directory's entries in name order, a subdirectory's documents at its
// place among them, links to directories not followed); any other name is
// one document, named as korvel takes it. Unless `include_outputs`, korvel's
// own outputs are marked to be skipped.
std::vector<Document> collect_documents(const std::vector<std::string>& names, bool include_outputs);

}  // namespace korvel::batch
