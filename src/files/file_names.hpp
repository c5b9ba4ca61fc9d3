#pragma once
// File names: the device words, and the full path name, the one normal form
// in which the text-file layer hands a name to the system and compares it.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.hpp"

namespace korvel::files {

// A name of at least five characters whose fifth is ":" and whose first
// four (a to z taken as capitals) are one of these names a device.
enum class DeviceWord { none, kybd, scrn, cons, com1, com2, lpt1, lpt2, lpt3, pipe };

DeviceWord device_word(std::string_view name);

// The longest full path name: the host's path limit, less its closing NUL.
inline constexpr std::size_t kLongestFullPath = static_cast<std::size_t>(platform::kHostPathLimit) - 1;

struct FullPathName {
    std::string path;      // drive letter, ":", the path from the root
    bool pattern = false;  // the name holds "*" or "?"
};

// The drive letter, ":", the drive's current directory unless the name
// starts at the root, then the name's own characters with a to z raised to
// capitals, "." and ".." resolved and every component cut to 8 + 3
// characters. A refused character, a path too long, a bad dot or ".." above
// the root raise 64; a drive that does not exist or a current directory
// that cannot be read raise 68.
FullPathName full_path_name(std::string_view name);

}  // namespace korvel::files
