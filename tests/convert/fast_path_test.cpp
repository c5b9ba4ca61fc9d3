// The conversion loop's fast way for common lines against its general way:
// the same documents converted both ways give the same exit status, the
// same console bytes (an error report with its address among them) and
// the same output document, byte for byte.

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "convert/call_sites.hpp"
#include "convert/converter.hpp"
#include "convert/fast_lines.hpp"
#include "convert/line_pass.hpp"
#include "convert/symbol_table.hpp"
#include "files/channel_record.hpp"
#include "files/text_files.hpp"
#include "frame/program.hpp"
#include "support/fake_streams.hpp"
#include "support/korvel_run.hpp"
#include "support/split_mix.hpp"

namespace korvel::convert {
namespace {

using testing::file_exists;
using testing::read_file;
using testing::write_file;

struct Outcome {
    int status = 0;
    std::string console;
    std::string document;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "status " << o.status << ", console \"" << o.console << "\", document of " << o.document.size()
               << " bytes";
}

// The first position where two outcomes' documents differ, for the message.
std::string first_difference(const Outcome& a, const Outcome& b) {
    std::size_t i = 0;
    while (i < a.document.size() && i < b.document.size() && a.document[i] == b.document[i]) ++i;
    return "documents differ from byte " + std::to_string(i);
}

// The widths of the line pass to compare: the one named in the
// environment, or every one this processor runs.
std::vector<std::string_view> line_passes_to_run() {
    std::vector<std::string_view> names;
    const char* chosen = std::getenv("KORVEL_LINE_PASS");
    for (const LinePassKind& kind : line_pass_kinds()) {
        if (kind.usable() && (chosen == nullptr || kind.name == chosen)) names.push_back(kind.name);
    }
    return names;
}

class FastPathTest : public ::testing::Test {
protected:
    FastPathTest() : passes_(line_passes_to_run()), widest_(line_pass_in_use()) {}
    ~FastPathTest() override {
        set_fast_lines(true);
        choose_line_pass(widest_);
    }
    void SetUp() override { ASSERT_FALSE(passes_.empty()) << "KORVEL_LINE_PASS names no line pass this processor runs"; }

    // Converts the document named `name` once, the fast way or not, and
    // gives what the run left.
    Outcome convert(const std::string& name, const std::string& document, bool fast) {
        testing::CurrentDirectory inside(dir_.path());
        write_file(dir_.file(name + ".MTH"), document);
        const std::string output = dir_.file(name + "5.MTH");
        ::unlink(output.c_str());
        set_fast_lines(fast);
        Outcome outcome;
        {
            testing::FakeStreamsScope scope;
            scope.streams().tail = name;
            scope.streams().input = "\r";
            outcome.status = frame::run_program(&run_converter, frame::EndOfRunClose{&files::close_all_channels, site::kEndOfRunClose});
            outcome.console = scope.streams().output;
        }
        set_fast_lines(true);
        outcome.document = file_exists(output) ? read_file(output) : "(none)";
        return outcome;
    }

    // Both ways (the fast way with each line pass); the general way's
    // outcome.
    Outcome expect_same(const std::string& name, const std::string& document, const std::string& what) {
        const Outcome general = convert(name, document, false);
        for (const std::string_view pass : passes_) {
            choose_line_pass(pass);
            const long fast_before = lines_taken_fast();
            const Outcome fast = convert(name, document, true);
            fast_lines_ += lines_taken_fast() - fast_before;
            EXPECT_EQ(fast, general) << what << " (" << pass << "): " << first_difference(fast, general);
        }
        ++cases_;
        return general;
    }

    const std::vector<std::string_view> passes_;
    const std::string_view widest_;
    testing::TempDir dir_;
    long fast_lines_ = 0;  // lines that went the fast way in the runs compared
    int cases_ = 0;
};

std::string escape(const char* code) { return std::string(1, static_cast<char>(kEscapeByte)) + code; }
std::string repeat(std::size_t n, char c) { return std::string(n, c); }

// A document of one shape, with a line of `length` bytes where the shape
// puts it; the lengths at which the store runs out differ from shape to
// shape.
struct Shape {
    const char* what;
    std::string (*make)(int length);
};

const Shape kShapes[] = {
    {"one line", [](int n) { return repeat(static_cast<std::size_t>(n), 'a') + "\r\n"; }},
    {"a short line, then the line", [](int n) { return "x\r\n" + repeat(static_cast<std::size_t>(n), 'a') + "\r\n"; }},
    {"a long line, then the line", [](int n) { return repeat(9000, 'l') + "\r\n" + repeat(static_cast<std::size_t>(n), 'a') + "\r\n"; }},
    {"an escape first", [](int n) { return escape("03b1") + repeat(static_cast<std::size_t>(n), 'a') + "\r\n"; }},
    {"an escape in the middle",
     [](int n) { return repeat(static_cast<std::size_t>(n / 2), 'a') + escape("2211") + repeat(static_cast<std::size_t>(n / 2), 'b') + "\r\n"; }},
    {"an escape last", [](int n) { return repeat(static_cast<std::size_t>(n), 'a') + escape("03c9") + "\r\n"; }},
    {"the first line of a run", [](int n) { return repeat(static_cast<std::size_t>(n), 'a') + "~\r\nB\r\n"; }},
    {"a run, then the line",
     [](int n) {
         std::string d;
         for (int i = 0; i < 150; ++i) d += repeat(99, static_cast<char>('a' + i % 26)) + "~\r\n";
         return d + repeat(static_cast<std::size_t>(n), 'z') + "\r\n";
     }},
    {"a run, then the line continued",
     [](int n) {
         std::string d;
         for (int i = 0; i < 80; ++i) d += repeat(99, static_cast<char>('a' + i % 26)) + "~\r\n";
         return d + repeat(static_cast<std::size_t>(n), 'z') + "~\r\nEND\r\n";
     }},
    {"a run that grows by the line", [](int n) {
         std::string d;
         for (int i = 0; i < 3 * n; ++i) d += escape("03b2") + "abc~\r\n";
         return d + "end\r\n";
     }},
};

// Around every length where a shape's demands stop fitting the store (or
// its join the string limit), both ways give the same.
TEST_F(FastPathTest, AtEveryStoreThresholdBothWaysAgree) {
    for (const Shape& shape : kShapes) {
        for (const std::string name : {"D", "DOCNAME"}) {  // the names are live in the store as well
            auto fails = [&](int n) { return convert(name, shape.make(n), false).status != 0; };
            int low = 0;
            int high = 33000;
            if (!fails(high)) {
                ADD_FAILURE() << shape.what << ": never runs out";
                continue;
            }
            while (high - low > 1) {
                const int mid = (low + high) / 2;
                (fails(mid) ? high : low) = mid;
            }
            for (int n = std::max(0, high - 6); n <= high + 6; ++n) {
                expect_same(name, shape.make(n), std::string(shape.what) + ", " + name + ", length " + std::to_string(n));
            }
        }
    }
    EXPECT_GT(fast_lines_, 0);
}

// Random documents from the pieces that matter to the loop.
class DocumentMaker : public testing::SplitMix64 {
public:
    explicit DocumentMaker(std::uint64_t seed) : SplitMix64(seed) {}
    bool chance(int percent) { return below(100) < percent; }

    std::string text(int length) {
        static const char* const codes[] = {"03b1", "03c9", "2211", "e7c5", "00b5", "03a6", "03c0", "03B1"};
        std::string line;
        while (static_cast<int>(line.size()) < length) {
            const int pick = below(100);
            if (pick < 4) {
                line += escape(codes[below(8)]);
            } else if (pick < 5) {
                line += escape("03b").substr(0, static_cast<std::size_t>(1 + below(4)));  // cut short
            } else if (pick < 6 && chance(20)) {
                // A control byte: CR, LF and NUL among them (26, which ends
                // the document, is placed on its own).
                char control = static_cast<char>(below(32));
                if (control == '\x1a') control = '\t';
                line.push_back(control);
            } else if (pick < 7) {
                line.push_back(static_cast<char>(128 + below(128)));
            } else {
                line.push_back(static_cast<char>('a' + below(26)));
            }
        }
        line.resize(static_cast<std::size_t>(length));
        return line;
    }

    // Mostly short lines; in some documents now and then one long enough
    // to meet the store's limits (every ending at the first of them).
    int line_length(bool long_lines) {
        const int pick = below(1000);
        if (pick < 850) return below(120);
        if (pick < 960) return 200 + below(400);
        if (!long_lines || pick < 990) return 2000 + below(9000);
        if (pick < 997) return 11000 + below(5000);
        return 19000 + below(14000);
    }

    std::string line_end() {
        const int pick = below(100);
        if (pick < 88) return "\r\n";
        if (pick < 94) return "\r";
        if (pick < 97) return "\r\r\n";
        return "\n\r";
    }

    std::string document() {
        std::string d;
        const bool large = chance(25);
        const std::size_t target = large ? files::kHostBlock + static_cast<std::size_t>(below(static_cast<int>(files::kHostBlock) + 4000))
                                         : static_cast<std::size_t>(below(9000));
        const int continued = below(3) == 0 ? 60 : 5;  // some documents are mostly runs
        const bool long_lines = chance(40);
        while (d.size() < target) {
            std::string line = text(line_length(long_lines) / (continued > 50 ? 8 : 1));
            if (chance(continued)) line += "~";
            d += line + line_end();
        }
        if (large) {
            // An escape, a CR or a line end cut by the first host block's end.
            const std::size_t at = files::kHostBlock - static_cast<std::size_t>(below(6));
            static const char* const pieces[] = {"\x7f" "03b1", "\r\n", "~\r\n", "\r", "\x7f" "2211~\r\n"};
            const std::string piece = pieces[below(5)];
            if (at + piece.size() < d.size()) d.replace(at, piece.size(), piece);
        }
        if (chance(5)) d.insert(static_cast<std::size_t>(below(static_cast<int>(d.size()) + 1)), 1, '\x1a');
        if (chance(10) && !d.empty()) d.resize(d.size() - static_cast<std::size_t>(below(3)));  // no last line end
        return d;
    }

};

TEST_F(FastPathTest, RandomDocumentsAtTheLimitsBothWaysAgree) {
    constexpr int kDocuments = 240;
    DocumentMaker maker(20240611);
    int ended_by_error = 0;
    for (int i = 0; i < kDocuments; ++i) {
        const std::string document = maker.document();
        const std::string name = std::string("DOC", 1 + static_cast<std::size_t>(maker.below(3))) + std::to_string(i % 10);
        const Outcome o = expect_same(name, document, "document " + std::to_string(i));
        ended_by_error += o.status != 0;
        if (HasFailure()) break;
    }
    EXPECT_GT(fast_lines_, 0);
    std::cout << "compared " << cases_ << " documents (" << ended_by_error << " ended by an error); " << fast_lines_
              << " lines went the fast way\n";
}

// A run whose escapes are cut by its joins at every place: after the escape
// byte and after each character of the code, over two and over several
// lines, with the mark as the last character the code needs, beside escapes
// the table does not hold, an escape byte inside the cut code, and the run
// ended by an empty line before the code is complete.
TEST_F(FastPathTest, EscapesCutByJoinsAtEveryPlace) {
    std::string document;
    const std::string codes[] = {"03b1", "2211", "03c0", "03B1", "e7c5"};
    for (const std::string& code : codes) {
        const std::string whole = escape(code.c_str());
        for (std::size_t cut = 1; cut < whole.size(); ++cut) {
            document += "a" + whole.substr(0, cut) + "~\r\n" + whole.substr(cut) + "b\r\n";  // in two
            document += whole.substr(0, cut) + "~\r\n" + whole.substr(cut) + "\r\n";        // nothing around it
            std::string apart;  // one character a line from the cut on
            for (std::size_t i = cut; i < whole.size(); ++i) apart += whole.substr(i, 1) + "~\r\n";
            document += "x" + whole.substr(0, cut) + "~\r\n" + apart + "~\r\ny\r\n";
            document += whole.substr(0, cut) + "~\r\n\r\n";                                  // ended before its code is
            document += whole.substr(0, cut) + "~\r\n" + escape("03b2") + whole.substr(cut) + "\r\n";
            document += whole.substr(0, cut) + "~\n" + whole.substr(cut) + "\r\n";             // an LF: the general way
        }
    }
    std::string many;
    while (many.size() < 3 * files::kHostBlock) many += document;
    expect_same("DOC", document, "every cut");
    expect_same("DOC", many, "every cut, across host blocks");
    EXPECT_GT(fast_lines_, 0);
}

// Documents whose lines are escapes side by side: the output buffer, which
// gets a fifth of what is read, fills up while much is left in the input
// buffer, so that runs of escapes reach across the end of the room that the
// output has left.
TEST_F(FastPathTest, RunsOfEscapesAcrossTheEndOfTheOutputsRoom) {
    const char* const codes[] = {"03b1", "2211", "e7c5", "03a9"};
    for (int length : {16, 23, 200}) {
        std::string document;
        int pick = 0;
        while (document.size() < 8 * files::kHostBlock) {
            for (int i = 0; i < length; ++i) document += escape(codes[pick++ % 4]);
            document += pick % 7 == 0 ? "~\r\n" : "\r\n";
        }
        expect_same("DOC", document, "lines of " + std::to_string(length) + " escapes");
    }
}

// Stretches of plain lines (those that go out as they came in, but for
// their escapes) cut by each kind of byte that ends one or needs a look,
// and by lines too long for one, the cut at every place of a 64-byte block
// and of the block behind it; plain lines go on behind the cut.
TEST_F(FastPathTest, StretchesCutAtEveryPlaceBothWaysAgree) {
    struct Cut {
        const char* what;
        std::string piece;
    };
    const Cut cuts[] = {
        {"a NUL", std::string(1, '\0')},
        {"a byte 26", "\x1a"},
        {"an escape", escape("03b1")},
        {"escapes side by side", escape("03b1") + escape("2211") + escape("e7c5") + escape("03c9")},
        {"an escape the table does not hold", escape("03B1")},
        {"an escape behind a CR alone", "\r" + escape("03c0")},
        {"an escape cut by its line's end", "\x7f" "03\r\n"},
        {"an escape byte before CR LF", "\x7f\r\n"},
        {"a CR alone", "\r"},
        {"an LF alone", "\n"},
        {"CR CR LF", "\r\r\n"},
        {"the mark before the CR", "~\r\n"},
        {"a run of two lines", "~\r\nmore~\r\nend\r\n"},
        {"control bytes of no meaning", "\t\x01\x1b\x1f"},
        {"empty lines", "\r\n\r\n\r\n"},
        {"a line of 510 bytes", "\r\n" + repeat(510, 'm') + "\r\n"},
        {"a line of 511 bytes", "\r\n" + repeat(511, 'm') + "\r\n"},
        {"a line of 1000 bytes", "\r\n" + repeat(1000, 'm') + "\r\n"},
    };
    std::string plain;  // lines enough for a stretch that pays
    for (int i = 0; i < 9; ++i) plain += repeat(static_cast<std::size_t>(30 + 7 * i), static_cast<char>('a' + i)) + "\r\n";
    for (const Cut& cut : cuts) {
        for (std::size_t at = 0; at < 130; ++at) {
            const std::string document = "first\r\n" + plain + repeat(at, 'y') + cut.piece + "z\r\n" + plain + plain;
            expect_same("DOC", document, std::string(cut.what) + " after " + std::to_string(at) + " bytes");
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(fast_lines_, 0);
}

// What the fast way leaves to the general way mid-document (a line cut by
// the host block, an LF, a NUL, a run longer than the block) goes on from
// where it stood.
TEST_F(FastPathTest, TheWaysTakeTurnsInOneDocument) {
    struct Case {
        std::string document;
        const char* what;
    };
    std::string across;
    while (across.size() < 3 * files::kHostBlock) across += "line " + std::to_string(across.size()) + "~\r\n" + escape("03b3") + "x\r\n";
    std::string long_run;
    for (int i = 0; i < 300; ++i) long_run += repeat(97, 'r') + "~\r\n";
    const Case cases[] = {
        {across, "runs of two lines across three host blocks"},
        {"a\r\nb\nc\r\nd\0e\r\nf\r\r\ng~\r\n~\r\n\r\nh\x1aignored\r\n", "LF, NUL, CR CR LF, an empty line ending a run, byte 26"},
        {long_run + "end\r\n", "a run of 29,100 bytes: the join runs out of store"},
        {repeat(files::kHostBlock + 10, 'w') + "\r\nnext\r\n", "a line longer than the host block: error 5"},
        {"no line end at all", "a last line without its end"},
        {"~", "a document of one mark"},
        {"", "an empty document"},
    };
    for (const Case& c : cases) expect_same("DOC", c.document, c.what);
}

}  // namespace
}  // namespace korvel::convert
