// Copies a document line by line through the text-file channels, with no
// conversion: channel_copy_tool INPUT OUTPUT (names as the converter gives
// them, relative to the current directory). The output is appended to.

#include <cstdio>

#include "strings/byte_string.hpp"
#include "files/text_files.hpp"
#include "errors/raise.hpp"

int main(int argc, char** argv) {
    using namespace korvel;
    if (argc != 3) {
        std::fprintf(stderr, "usage: channel_copy_tool INPUT OUTPUT\n");
        return 2;
    }
    try {
        files::open_for_reading(argv[1], 1);
        files::open_for_appending(argv[2], 2);
        strings::Str line;
        while (!files::at_end_of_file(1)) {
            line = files::read_line(1);
            files::write_line(2, line);
        }
        files::close_all_channels();
    } catch (const errors::RunError& error) {
        std::fprintf(stderr, "run-time error %d\n", error.number);
        try {
            files::close_all_channels();
        } catch (const errors::RunError&) {
        }
        return 1;
    }
    return 0;
}
