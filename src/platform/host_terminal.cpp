#include "platform/terminal.hpp"

namespace korvel::platform {

Terminal& host_terminal() {
    static Terminal terminal;
    return terminal;
}

}  // namespace korvel::platform
