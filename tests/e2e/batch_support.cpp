/*
 * Counts processes by matching the resolved cwd link of each /proc entry against the canonical
 * directory; entries whose link can't be read are passed over.
 */
#include "batch_support.hpp"

#include <filesystem>

namespace korvel::testing {

int processes_in(const std::string& dir) {
    int count = 0;
    const std::string real = std::filesystem::canonical(dir).string();
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::error_code ec;
        const auto cwd = std::filesystem::read_symlink(e.path() / "cwd", ec);
        if (!ec && cwd.string().starts_with(real)) ++count;
    }
    return count;
}

}  // namespace korvel::testing
