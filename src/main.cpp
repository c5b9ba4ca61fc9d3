#include "convert/call_sites.hpp"
#include "convert/converter.hpp"
#include "files/text_files.hpp"
#include "frame/program.hpp"
#include "platform/standard_descriptors.hpp"
#include "platform/streams.hpp"

int main(int argc, char** argv) {
    korvel::platform::open_closed_standard_descriptors();
    korvel::platform::set_arguments(argc, argv);
    const korvel::frame::EndOfRunClose close{&korvel::files::close_all_channels,
                                             korvel::convert::site::kEndOfRunClose};
    return korvel::frame::run_program(&korvel::convert::run_converter, close);
}
