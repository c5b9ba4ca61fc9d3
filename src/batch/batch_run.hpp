#pragma once
// The batch: up to `jobs` runs of korvel at once, each document's line written
// to standard output in the order of the documents, the progress line kept
// on a terminal's standard error. After SIGINT or SIGTERM no new run starts
// and the runs under way finish.

#include <string>
#include <vector>

#include "batch/counts_text.hpp"
#include "batch/documents.hpp"

namespace korvel::batch {

struct BatchSettings {
    std::string korvel;     // the program to run
    int jobs = 1;
    bool progress = false;  // standard error is a terminal
};

struct BatchOutcome {
    Counts counts;
    int interrupted_by = 0;  // the signal that stopped the batch, or 0
};

BatchOutcome run_batch(const std::vector<Document>& documents, const BatchSettings& settings);

}  // namespace korvel::batch
