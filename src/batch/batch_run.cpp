/*
 * Drives the converter processes from a single loop: start runs while there is room, write the
 * lines that are ready, then sleep in ppoll until a run has output or a signal arrives. When a
 * run's output ends, its process is waited for and its reply becomes the document's line. Lines
 * wait in a queue whose front is the first document not yet written, so a run that ends early
 * holds its line back until those before it are done.
 */
#include "batch/batch_run.hpp"

#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "batch/interrupts.hpp"
#include "batch/korvel_child.hpp"
#include "batch/korvel_reply.hpp"
#include "batch/out_stream.hpp"
#include "batch/progress_line.hpp"

namespace korvel::batch {
namespace {

constexpr std::size_t kKeptOutput = 64 * 1024;  // more than korvel ever writes

// A directory held open while runs in it are under way.
struct HeldDirectory {
    int fd = -1;
    ~HeldDirectory() {
        if (fd >= 0) ::close(fd);
    }
};

struct Running {
    std::size_t index = 0;
    Child child;
    std::string output;
    std::shared_ptr<HeldDirectory> directory;
};

class Batch {
public:
    Batch(const std::vector<Document>& documents, const BatchSettings& settings)
        : documents_(documents), settings_(settings), progress_(2), stdout_terminal_(::isatty(1) == 1) {
        counts_.total = documents.size();
    }

    BatchOutcome run() {
        while (true) {
            // The signal is tested before each start, so no run begins once one is noted. jobs has
            // to be at least 1: with 0 nothing would start and the wait below would have no
            // descriptor to wake it.
            while (interrupt_signal() == 0 && running_.size() < static_cast<std::size_t>(settings_.jobs) &&
                   next_ < documents_.size()) {
                start(next_++);
            }
            write_ready_lines();
            // The lines are written before this test, so documents finished without a run are
            // shown even when they are the last.
            if (running_.empty() && (next_ == documents_.size() || interrupt_signal() != 0)) break;
            wait_for_output();
        }
        if (settings_.progress) progress_.clear();
        return BatchOutcome{counts_, interrupt_signal()};
    }

private:
    void start(std::size_t index) {
        const Document& d = documents_[index];
        // The empty slot has to exist before finish can fill it; starting in index order keeps
        // slots and documents in step.
        lines_.emplace_back();
        if (!d.skip_text.empty()) {
            finish(index, !d.skip_fails ? Outcome::skipped : Outcome::failed, d.skip_text);
            return;
        }
        const std::shared_ptr<HeldDirectory> directory = directory_of(d);
        if (!directory) {
            finish(index, Outcome::failed, "Path not found");
            return;
        }
        Running run;
        run.index = index;
        run.child = start_korvel(settings_.korvel, directory->fd, d.name);
        if (run.child.pid < 0) {
            finish(index, Outcome::failed,
                   run.child.directory_refused ? std::string("Path not found")
                                               : "korvel could not be started: " + std::string(std::strerror(run.child.error)));
            return;
        }
        run.directory = directory;
        running_.push_back(std::move(run));
    }

    // The document's directory, open; the last one is kept for the
    // documents that follow it there. Null when it cannot be opened.
    std::shared_ptr<HeldDirectory> directory_of(const Document& d) {
        // held_ is tested as well, because a failed open leaves held_path_ naming an earlier
        // directory.
        if (held_ && held_path_ == d.directory) return held_;
        // Drops only the cached share; runs still using the old directory keep it open until they
        // end.
        held_.reset();
        const int fd = ::open(d.directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        held_ = std::make_shared<HeldDirectory>();
        held_->fd = fd;
        held_path_ = d.directory;
        return held_;
    }

    void wait_for_output() {
        std::vector<pollfd> fds;
        fds.reserve(running_.size());
        for (const Running& run : running_) fds.push_back(pollfd{run.child.output, POLLIN, 0});
        const int ready = ::ppoll(fds.data(), fds.size(), nullptr, waiting_mask());
        if (ready <= 0) return;  // interrupted: looked at by the caller
        std::size_t kept = 0;
        for (std::size_t i = 0; i < running_.size(); ++i) {
            Running& run = running_[i];
            if (fds[i].revents == 0 || !read_output(run)) {
                // Runs still going move down over the finished ones: with runs 0, 1 and 2 and only
                // 1 at its end, 2 moves to place 1 and kept ends at 2. Slots past kept are then
                // cut off.
                if (kept != i) running_[kept] = std::move(run);
                ++kept;
                continue;
            }
            ::close(run.child.output);
            const int status = wait_for_child(run.child.pid);
            const Document& d = documents_[run.index];
            Reply reply = read_reply(run.output, status, d.shown_directory);
            finish(run.index, reply.converted ? Outcome::converted : Outcome::failed, reply.text);
        }
        running_.resize(kept);
    }

    // Reads what the run wrote; true at its end.
    static bool read_output(Running& run) {
        char buffer[4096];
        const ssize_t got = ::read(run.child.output, buffer, sizeof buffer);
        // An interrupted or empty-handed read is tried again after the next ppoll; another error
        // counts as the end of the output.
        if (got < 0) return errno != EINTR && errno != EAGAIN;
        if (got == 0) return true;
        // Past the limit the output is still read but dropped, so a run that writes much does not
        // stall on a full pipe.
        if (run.output.size() < kKeptOutput) run.output.append(buffer, static_cast<std::size_t>(got));
        return false;
    }

    enum class Outcome { converted, failed, skipped };

    void finish(std::size_t index, Outcome outcome, const std::string& text) {
        switch (outcome) {
            case Outcome::converted: ++counts_.converted; break;
            case Outcome::failed: ++counts_.failed; break;
            case Outcome::skipped: ++counts_.skipped; break;
        }
        // With first_waiting_ at 3, document 5 fills slot 2. The slot is still there, since an
        // empty one stops the queue from being popped past it.
        lines_[index - first_waiting_] = documents_[index].shown + ": " + text + "\n";
        if (settings_.progress) progress_.show(progress_text(counts_));
    }

    // The lines of the documents done, up to the first one still running.
    void write_ready_lines() {
        std::string ready;
        while (!lines_.empty() && lines_.front()) {
            ready += *lines_.front();
            lines_.pop_front();
            ++first_waiting_;
        }
        if (ready.empty()) return;
        // When both streams are terminals the lines would run into the progress line, so it is
        // cleared first and drawn again after them.
        const bool over_progress = settings_.progress && stdout_terminal_;
        if (over_progress) progress_.clear();
        write_all(1, ready);
        if (over_progress) progress_.show(progress_text(counts_), true);
    }

    const std::vector<Document>& documents_;
    const BatchSettings& settings_;
    ProgressLine progress_;
    bool stdout_terminal_;
    Counts counts_;
    std::size_t next_ = 0;
    std::deque<std::optional<std::string>> lines_;  // from the first document not yet written on
    std::size_t first_waiting_ = 0;
    std::vector<Running> running_;
    std::shared_ptr<HeldDirectory> held_;
    std::string held_path_;
};

}  // namespace

BatchOutcome run_batch(const std::vector<Document>& documents, const BatchSettings& settings) {
    return Batch(documents, settings).run();
}

}  // namespace korvel::batch
