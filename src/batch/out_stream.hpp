#pragma once
// Writing all of a text to a descriptor, whatever the writes take at a time.

#include <string_view>

namespace korvel::batch {

// False when a write failed (the rest is then dropped).
bool write_all(int fd, std::string_view text);

}  // namespace korvel::batch
