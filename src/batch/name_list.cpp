/*
 * Cuts the list at each end byte; without a last one, stop becomes the list's size, so start
 * passes it and the loop ends.
 */
#include "batch/name_list.hpp"

namespace korvel::batch {

std::vector<std::string> split_names(std::string_view list, bool null_ended) {
    const char end = null_ended ? '\0' : '\n';
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t stop = list.find(end, start);
        if (stop == std::string_view::npos) stop = list.size();
        if (stop > start) names.emplace_back(list.substr(start, stop - start));
        start = stop + 1;
    }
    return names;
}

}  // namespace korvel::batch
