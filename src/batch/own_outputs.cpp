/*
 * Compares names through ASCII capitals, so the locale plays no part. DocumentNames is filled by
 * add, sorted by seal and then searched by halves, which needs that order. Pairs sort by capitals
 * first, then by the name on disk.
 */
#include "batch/own_outputs.hpp"

#include <algorithm>

namespace korvel::batch {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string capitals(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper(c);
    return out;
}

}  // namespace

std::string korvel_name(std::string_view file_name) { return capitals(file_name.substr(0, file_name.find('.'))); }

bool has_document_extension(std::string_view file_name) {
    return file_name.size() > 4 && capitals(file_name.substr(file_name.size() - 4)) == ".MTH";
}

void DocumentNames::add(std::string name) {
    std::string key = capitals(name);
    names_.emplace_back(std::move(key), std::move(name));
}

void DocumentNames::seal() { std::sort(names_.begin(), names_.end()); }

std::optional<std::string> DocumentNames::source_of(std::string_view file_name) const {
    const std::string name = korvel_name(file_name);
    // At least one character must stand before the 5: "a5.mth" becomes "A5" and looks for "A.MTH",
    // while "5.mth" has no source.
    if (name.size() < 2 || name.back() != '5') return std::nullopt;
    const std::string source = name.substr(0, name.size() - 1) + ".MTH";
    // The empty second part sorts before any name, so the search lands on the first pair with this
    // key.
    const auto it = std::lower_bound(names_.begin(), names_.end(), std::make_pair(source, std::string()));
    if (it == names_.end() || it->first != source) return std::nullopt;
    return it->second;
}

}  // namespace korvel::batch
