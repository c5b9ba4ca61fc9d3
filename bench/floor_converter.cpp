// The floor of the conversion: the least a program must do to give korvel's
// output for a document whose lines end in CR LF. It reads 64 KiB blocks,
// finds line ends and escape bytes with memchr, joins continued lines,
// translates the known escapes and writes 64 KiB blocks; it keeps no string
// store, no channels and no error reports.
//   floor_converter IN OUT
// Not a conversion to use: a bare LF, NUL, byte 26 or a lone CR are not
// treated as korvel treats them, and every failure simply ends it.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlock = 64 * 1024;
constexpr unsigned char kEscape = 127;

struct Row {
    char code[5];
    unsigned char byte;
};
constexpr Row kRows[] = {
    {"03b1", 224}, {"03b2", 225}, {"03b3", 166}, {"03b4", 235}, {"03b5", 238}, {"e7c5", 189}, {"03b7", 252},
    {"03b8", 233}, {"03b9", 190}, {"03ba", 193}, {"03bb", 168}, {"03bc", 230}, {"00b5", 230}, {"03bd", 254},
    {"03be", 195}, {"e7c2", 227}, {"03c1", 167}, {"03c3", 229}, {"03c4", 232}, {"03c5", 171}, {"03c6", 197},
    {"03c8", 215}, {"03c9", 247}, {"e7c4", 226}, {"0394", 185}, {"0398", 186}, {"039b", 173}, {"039e", 155},
    {"220f", 210}, {"2211", 228}, {"03a5", 209}, {"03a6", 232}, {"03a8", 188}, {"03a9", 234},
};

unsigned char symbol(const unsigned char* code) {
    for (const Row& row : kRows) {
        if (std::memcmp(row.code, code, 4) == 0) return row.byte;
    }
    return 0;
}

int g_out = -1;
unsigned char g_output[kBlock];
std::size_t g_held = 0;

void flush() {
    std::size_t done = 0;
    while (done < g_held) {
        const ssize_t put = ::write(g_out, g_output + done, g_held - done);
        if (put <= 0) std::exit(1);
        done += static_cast<std::size_t>(put);
    }
    g_held = 0;
}

void put(const unsigned char* bytes, std::size_t n) {
    while (n > 0) {
        if (g_held == kBlock) flush();
        const std::size_t part = n < kBlock - g_held ? n : kBlock - g_held;
        std::memcpy(g_output + g_held, bytes, part);
        g_held += part;
        bytes += part;
        n -= part;
    }
}

// One complete line: its escapes translated, then CR LF.
void write_line(const unsigned char* line, std::size_t n) {
    const unsigned char* end = line + n;
    while (line < end) {
        const auto* escape = static_cast<const unsigned char*>(std::memchr(line, kEscape, static_cast<std::size_t>(end - line)));
        if (escape == nullptr) break;
        unsigned char byte = 0;
        if (end - escape >= 5) byte = symbol(escape + 1);
        if (byte != 0) {
            put(line, static_cast<std::size_t>(escape - line));
            put(&byte, 1);
            line = escape + 5;
        } else {
            put(line, static_cast<std::size_t>(escape + 1 - line));
            line = escape + 1;
        }
    }
    put(line, static_cast<std::size_t>(end - line));
    static const unsigned char kEnd[] = {13, 10};
    put(kEnd, 2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: floor_converter IN OUT\n");
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY);
    g_out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || g_out < 0) return 1;

    static unsigned char input[kBlock];
    // The joined run, then the start of a line cut by a block's end.
    std::vector<unsigned char> pending;
    std::size_t line_start = 0;  // where the cut line begins in pending
    bool skip_lf = false;        // the last block ended right after a CR
    auto end_line = [&](const unsigned char* from, const unsigned char* to) {
        if (pending.empty()) {
            if (to > from && to[-1] == '~') {
                pending.assign(from, to - 1);
                line_start = pending.size();
            } else {
                write_line(from, static_cast<std::size_t>(to - from));
            }
            return;
        }
        pending.insert(pending.end(), from, to);
        if (pending.size() > line_start && pending.back() == '~') {
            pending.pop_back();
            line_start = pending.size();
        } else {
            write_line(pending.data(), pending.size());
            pending.clear();
            line_start = 0;
        }
    };
    for (;;) {
        const ssize_t got = ::read(in, input, kBlock);
        if (got < 0) return 1;
        if (got == 0) break;
        const unsigned char* at = input;
        const unsigned char* end = input + got;
        if (skip_lf && *at == 10) ++at;
        skip_lf = false;
        while (at < end) {
            const auto* cr = static_cast<const unsigned char*>(std::memchr(at, 13, static_cast<std::size_t>(end - at)));
            if (cr == nullptr) {
                pending.insert(pending.end(), at, end);
                break;
            }
            end_line(at, cr);
            at = cr + 1;
            if (at == end) {
                skip_lf = true;
            } else if (*at == 10) {
                ++at;
            }
        }
    }
    if (pending.size() > line_start) end_line(nullptr, nullptr);  // a last line without its end
    flush();
    return ::close(g_out) == 0 ? 0 : 1;
}
