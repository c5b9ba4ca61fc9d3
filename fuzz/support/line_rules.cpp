#include "support/line_rules.hpp"

#include <cstddef>

namespace korvel::fuzzing {
namespace {

constexpr int kEnd = -1;
constexpr std::size_t kLongestLine = 32766;
constexpr int kIllegalFunctionCall = 5;

// The bytes of a channel: the next one, the end, and one byte put back.
struct Channel {
    const std::string& bytes;
    bool device;
    std::size_t at = 0;
    bool ended = false;

    int next() {
        if (ended) return kEnd;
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

}  // namespace

ReadOutcome read_by_the_rules(const std::string& document, bool character_device) {
    ReadOutcome outcome;
    Channel channel{document, character_device};
    for (;;) {
        // at_end_of_file: read one byte; at the end, true; else put it back.
        if (channel.next() == kEnd) break;
        channel.put_back();

        // read_line.
        std::string line;
        int byte = channel.next();
        while (byte != kEnd) {
            if (byte == 13) {
                // A CR right after an LF of this line is stored; any other
                // ends the line, and an LF after it goes with it.
                if (!line.empty() && line.back() == 10) {
                    line += '\r';
                } else {
                    const int after = channel.next();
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

}  // namespace korvel::fuzzing
