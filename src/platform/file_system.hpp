#pragma once
// Documents, directories and drives of the host. (Filled in by the text-file layer.)

namespace korvel::platform {

struct FileSystem {
    virtual ~FileSystem() = default;
};

FileSystem& host_file_system();

}  // namespace korvel::platform
