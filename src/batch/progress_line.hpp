#pragma once
// The progress line on a terminal: one line of standard error, rewritten in
// place (a CR, the text, blanks over what is left of the last one) at most
// ten times a second, and blanked out at the end, so that it leaves no
// trace. It needs no control sequences, so a dumb terminal shows it too.

#include <chrono>
#include <string>

namespace korvel::batch {

class ProgressLine {
public:
    explicit ProgressLine(int fd) : fd_(fd) {}

    // Shows the text unless it was shown less than a tenth of a second ago
    // (`now` true: at once).
    void show(const std::string& text, bool now = false);
    // Blanks the line out, the cursor at its start; shown again by show().
    void clear();

private:
    int fd_;
    std::size_t shown_ = 0;  // characters on the line now
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace korvel::batch
