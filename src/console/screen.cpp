// Placeholder screen: shows everything as a plain byte stream on standard
// output until the terminal screen is in place.
#include "console/screen.hpp"

#include "platform/platform.hpp"
#include "platform/streams.hpp"

namespace korvel::console {
namespace {
int g_column = 1;
void put(std::string_view bytes) {
    for (char c : bytes) {
        platform::streams().write(platform::kStdout, &c, 1);
        g_column = (c == '\r' || c == '\n') ? 1 : g_column + 1;
    }
}
}  // namespace

void screen_start(bool, bool) { g_column = 1; }
void screen_stop() {}
void screen_text(std::string_view bytes) { put(bytes); }
void screen_line_end() { put("\r\n"); }
int screen_column() { return g_column; }
int screen_width() { return 80; }
void screen_direct(std::string_view bytes) { put(bytes); }
void screen_answer_begin() {}
void screen_answer_show(const AnswerLine&) {}
void screen_answer_finish(const AnswerLine& line) {
    put(std::string_view(reinterpret_cast<const char*>(line.bytes), static_cast<std::size_t>(line.length)));
}
void screen_function_line(bool) {}

}  // namespace korvel::console
