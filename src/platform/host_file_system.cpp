#include "platform/file_system.hpp"

namespace korvel::platform {

FileSystem& host_file_system() {
    static FileSystem fs;
    return fs;
}

}  // namespace korvel::platform
