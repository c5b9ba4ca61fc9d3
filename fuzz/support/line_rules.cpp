#include "support/line_rules.hpp"

#include <algorithm>
#include <cstddef>

namespace korvel::fuzzing {
namespace {

constexpr int kEnd = -1;
constexpr int kRefused = -2;
constexpr std::size_t kLongestLine = 32766;
constexpr int kIllegalFunctionCall = 5;
constexpr int kPathFileAccessError = 75;

// The bytes of a channel: the next one, the end, and one byte put back;
// with read calls, the bytes handed out so far.
struct Channel {
    const std::string& bytes;
    bool device;
    const ReadCalls* calls = nullptr;
    std::size_t at = 0;
    std::size_t handed = 0;  // bytes the read calls gave
    int made = 0;            // read calls made
    bool ended = false;

    int next() {
        if (ended) return kEnd;
        if (calls != nullptr && at == handed) {
            // A read call for more.
            ++made;
            if (made == calls->failing) return kRefused;
            const std::size_t size = calls->pieces[static_cast<std::size_t>(made - 1) % calls->pieces.size()];
            handed += std::min({std::max<std::size_t>(size, 1), calls->block, bytes.size() - handed});
        }
        if (at == bytes.size()) {
            ended = true;
            return kEnd;
        }
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (!device && byte == 26) {
            ended = true;  // the byte 26 stays unread
            return kEnd;
        }
        ++at;
        return byte;
    }
    void put_back() { --at; }
};

ReadOutcome read_lines(Channel& channel) {
    ReadOutcome outcome;
    auto refused = [&](ReadStep step, std::size_t gathered) {
        outcome.error = kPathFileAccessError;
        outcome.step = step;
        outcome.failing = gathered;
        return outcome;
    };
    for (;;) {
        // at_end_of_file: read one byte; at the end, true; else put it back.
        const int first = channel.next();
        if (first == kRefused) return refused(ReadStep::end_test, 0);
        if (first == kEnd) break;
        channel.put_back();

        // read_line.
        std::string line;
        int byte = channel.next();
        while (byte != kEnd) {
            if (byte == kRefused) return refused(ReadStep::read_line, line.size());
            if (byte == 13) {
                // A CR right after an LF of this line is stored; any other
                // ends the line, and an LF after it goes with it.
                if (!line.empty() && line.back() == 10) {
                    line += '\r';
                } else {
                    const int after = channel.next();
                    if (after == kRefused) return refused(ReadStep::read_line, line.size());
                    if (after != 10 && after != kEnd) channel.put_back();
                    break;
                }
            } else if (byte != 0) {
                line += static_cast<char>(byte);  // NUL is dropped, all else stored
            }
            byte = channel.next();
        }
        if (line.size() > kLongestLine) {
            outcome.error = kIllegalFunctionCall;
            outcome.failing = line.size();
            break;
        }
        outcome.lines.push_back(line);
    }
    return outcome;
}

}  // namespace

ReadOutcome read_by_the_rules(const std::string& document, bool character_device) {
    Channel channel{document, character_device};
    return read_lines(channel);
}

ReadOutcome read_by_the_rules(const std::string& document, const ReadCalls& calls) {
    Channel channel{document, false, &calls};
    return read_lines(channel);
}

}  // namespace korvel::fuzzing
