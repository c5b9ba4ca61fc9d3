/*
 * shown_ carries the last text's length from show to clear, giving the blanks needed.
 */
#include "batch/progress_line.hpp"

#include "batch/out_stream.hpp"

namespace korvel::batch {

void ProgressLine::show(const std::string& text, bool now) {
    const auto time = std::chrono::steady_clock::now();
    if (!now && shown_ > 0 && time - last_ < std::chrono::milliseconds(100)) return;
    last_ = time;
    std::string line = "\r" + text;
    // After "abcde", "abc" gets two blanks, then is written again so the cursor ends right after
    // it.
    if (text.size() < shown_) line += std::string(shown_ - text.size(), ' ') + "\r" + text;
    write_all(fd_, line);
    shown_ = text.size();
}

void ProgressLine::clear() {
    if (shown_ == 0) return;
    std::string blank(shown_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    write_all(fd_, blank);
    shown_ = 0;
}

}  // namespace korvel::batch
