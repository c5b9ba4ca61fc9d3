#pragma once
// Screen and keyboard of a console side. (Filled in by the terminal work.)

namespace korvel::platform {

struct Terminal {
    virtual ~Terminal() = default;
};

Terminal& host_terminal();

}  // namespace korvel::platform
