#include "files/files_support.hpp"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>

#include "strings/string_store.hpp"
#include "files/text_files.hpp"
#include "errors/raise.hpp"
#include "platform/platform.hpp"

namespace korvel::testing {

int raised(const std::function<void()>& step) {
    try {
        step();
    } catch (const errors::RunError& error) {
        return error.number;
    }
    return 0;
}

std::vector<std::string> read_all_lines(int channel) {
    std::vector<std::string> lines;
    strings::Str line;
    while (!files::at_end_of_file(channel)) {
        line = files::read_line(channel);
        lines.emplace_back(line.view());
    }
    return lines;
}

FilesTest::FilesTest() : cwd_(dir_.path()) {}

FilesTest::~FilesTest() {
    // A test that ends with channels open closes them here; a failure of
    // one close lets the next call go on with the others.
    for (int attempt = 0; attempt < 256; ++attempt) {
        if (raised([] { files::close_all_channels(); }) == 0) break;
    }
    EXPECT_EQ(strings::string_store().carved, 0) << "a channel record was left in the store";
}

std::string FilesTest::dos_path(const std::string& name) const {
    std::string path = "C:" + dir_.path() + "/" + name;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

FaultFilesTest::FaultFilesTest() {
    platform::Platform replacement = platform::current();
    replacement.files = &faults;
    previous_ = platform::install(replacement);
}

FaultFilesTest::~FaultFilesTest() {
    // The channels go while the faults are still in place, but none fails.
    faults.clear();
    for (int attempt = 0; attempt < 256; ++attempt) {
        if (raised([] { files::close_all_channels(); }) == 0) break;
    }
    platform::install(previous_);
}

StoreFill::StoreFill(int free) : taken_(strings::store_free_room() - free) {
    strings::store_charge(taken_);
}

StoreFill::~StoreFill() { strings::store_release(taken_); }

int open_descriptors() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
    return count - 1;  // the directory stream's own
}

}  // namespace korvel::testing
