#include "convert/call_sites.hpp"
#include "convert/converter.hpp"
#include "files/text_files.hpp"
#include "frame/program.hpp"
#include "platform/memory_reserve.hpp"
#include "platform/platform.hpp"
#include "platform/standard_descriptors.hpp"
#include "platform/streams.hpp"

int main(int argc, char** argv) {
    korvel::platform::open_closed_standard_descriptors();
    if (!korvel::platform::keep_memory_reserve()) {
        // The program's memory at start cannot be had: the start-up memory
        // failure, before the converter starts. A run that converted nothing
        // never ends with the status of success.
        constexpr char kArenaError[] = "DOS memory-arena error";
        constexpr int kFailureStatus = 255;
        korvel::platform::streams().write(korvel::platform::kStdout, kArenaError, sizeof kArenaError - 1);
        return kFailureStatus;
    }
    korvel::platform::set_arguments(argc, argv);
    const korvel::frame::EndOfRunClose close{&korvel::files::close_all_channels,
                                             korvel::convert::site::kEndOfRunClose};
    return korvel::frame::run_program(&korvel::convert::run_converter, close);
}
