/*
 * Sends console output one of two ways, by whether standard output is a console: to the screen
 * functions, which keep their own column, or byte by byte to the redirected stream, with the
 * column counted in g_column. write_console_text breaks the line first when the text would not
 * fit, then passes the bytes on. The sides must have been decided before any of this runs.
 */
#include "console/console_output.hpp"

#include "console/console_sides.hpp"
#include "console/screen.hpp"
#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace korvel::console {
namespace {

constexpr int kLongestFittingText = 255;  // 256 bytes or more never fit

int g_column = 1;  // redirected standard output

// One byte per write; the outcome is not examined (a refused write is passed
// over).
void put_byte(unsigned char byte) { platform::streams().write(platform::kStdout, &byte, 1); }

void count_column(unsigned char byte) {
    switch (byte) {
        case 10: case 11: case 12: case 13:
            g_column = 1;
            break;
        case 9:
            // Goes on to the next tab stop, 1, 9, 17 and so on: columns 1 to 8 all give 9.
            g_column = ((g_column - 1) / 8 + 1) * 8 + 1;
            break;
        default:
            ++g_column;
    }
}

void put_redirected(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Either byte alone becomes a full CR LF, so a CR LF pair in the text writes two line
        // ends.
        if (byte == 13 || byte == 10) {
            put_byte(13);
            put_byte(10);
        } else {
            put_byte(byte);
        }
        count_column(byte);
    }
}

bool fits_in_row(int length) {
    const int column = console_column();
    const int width = console_sides().stdout_console ? screen_width() : kRedirectedWidth;
    if (column == 1) return true;
    // At width 80 and column 71, 10 bytes still fit and 11 do not.
    return length <= kLongestFittingText && length <= width - column + 1;
}

}  // namespace

int console_column() { return console_sides().stdout_console ? screen_column() : g_column; }

void reset_console_column() { g_column = 1; }

void write_console_line_end() {
    if (console_sides().stdout_console) {
        screen_line_end();
    } else {
        put_byte(13);
        put_byte(10);
        g_column = 1;
    }
}

void write_console_text(std::string_view text) {
    if (!fits_in_row(static_cast<int>(text.size()))) write_console_line_end();
    write_console_bytes(text);
}

void write_console_bytes(std::string_view text) {
    if (console_sides().stdout_console) {
        screen_text(text);
    } else {
        put_redirected(text);
    }
}

void write_console_line(strings::StrArg text) {
    write_console_text(text.view());
    write_console_line_end();
    text.consume();
}

void write_direct(std::string_view bytes) {
    if (console_sides().stdout_console) {
        screen_direct(bytes);
        return;
    }
    // g_column stays as it was, even for a CR or LF.
    for (char c : bytes) put_byte(static_cast<unsigned char>(c));
}

void sound_bell() { write_direct("\a"); }

}  // namespace korvel::console
