#include "convert/converter.hpp"
#include "frame/program.hpp"
#include "platform/streams.hpp"

int main(int argc, char** argv) {
    korvel::platform::set_arguments(argc, argv);
    return korvel::frame::run_program(&korvel::convert::run_converter);
}
