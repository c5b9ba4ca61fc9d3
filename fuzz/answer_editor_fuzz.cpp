// Any keys, as the bytes of a redirected standard input give them or as the
// keyboard decodes a terminal's bytes, at the line editor and the prompt's
// answer rules, checked against a model of them written out plainly: the
// line, its cursor and insert mode, the bells, and each answer taken (or
// refused with "Redo from start", which starts a new line).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/key_decoder.hpp"
#include "console/keys.hpp"
#include "console/line_editor.hpp"
#include "console/prompt.hpp"

using namespace korvel::console;

namespace {

// Longest line the model allows, in bytes. It bounds both stored text and the blanks that the
// right key adds at the line's end.
constexpr std::size_t kLongest = 255;
// Text bytes are stored in groups of at most this many, and each group is accepted or refused on
// its own.
constexpr std::size_t kGroup = 16;

// Text bytes wait in group and are not yet part of line; cursor counts stored bytes only and stays
// between 0 and line.size(). bells is a running total since the line began.
struct Model {
    std::string line;
    std::size_t cursor = 0;
    bool insert = false;
    std::string group;
    int bells = 0;
};

// Plain ASCII ranges, so bytes above 127 separate words whatever the locale.
bool alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The group's bytes one after another at the cursor; refused whole, with a
// bell, when the line would pass 255 bytes.
void store(Model& m, const std::string& bytes) {
    // The work is done on a copy, so a refusal leaves line and cursor as they were.
    std::string line = m.line;
    std::size_t at = m.cursor;
    for (char b : bytes) {
        if (m.insert) {
            line.insert(at, 1, b);
        } else if (at < line.size()) {
            line[at] = b;
        } else {
            line.push_back(b);
        }
        ++at;
    }
    // Tested after the whole group is placed, since overwriting may not lengthen the line. With
    // 250 bytes and the cursor at 249, six overwriting bytes give 255 and are taken; at 250 they
    // would give 256 and are refused.
    if (line.size() > kLongest) {
        ++m.bells;
        return;
    }
    m.line = line;
    m.cursor = at;
}

void end_group(Model& m) {
    if (m.group.empty()) return;
    const std::string group = m.group;
    // Emptied before storing, so a refused group is dropped and not tried again.
    m.group.clear();
    store(m, group);
}

enum class Step { more, enter, stop };

Step model_key(Model& m, Key key) {
    if (key.name == KeyName::text) {
        m.group.push_back(static_cast<char>(key.byte));
        // The sixteenth byte stores the group at once, without waiting for another key.
        if (m.group.size() == kGroup) end_group(m);
        return Step::more;
    }
    // Waiting text goes in first, so the key acts on a line and cursor that include it.
    end_group(m);
    switch (key.name) {
        case KeyName::enter: return Step::enter;
        case KeyName::break_key: m.cursor = m.line.size(); return Step::stop;
        case KeyName::esc: m.line.clear(); m.cursor = 0; m.insert = false; break;
        case KeyName::ctrl_end: m.line.resize(m.cursor); m.insert = false; break;
        case KeyName::home: m.cursor = 0; m.insert = false; break;
        case KeyName::end: m.cursor = m.line.size(); m.insert = false; break;
        case KeyName::left: if (m.cursor > 0) --m.cursor; m.insert = false; break;
        case KeyName::right:
            m.insert = false;
            if (m.cursor < m.line.size()) {
                ++m.cursor;
            } else if (m.line.size() < kLongest) {
                m.line.push_back(' ');
                m.cursor = m.line.size();
            } else {
                ++m.bells;
            }
            break;
        // Back over separators, then over the word before them: in "ab, cd" the cursor goes from 6
        // to 4, then to 0.
        case KeyName::ctrl_left: {
            std::size_t i = m.cursor;
            while (i > 0 && !alnum(m.line[i - 1])) --i;
            while (i > 0 && alnum(m.line[i - 1])) --i;
            m.cursor = i;
            m.insert = false;
            break;
        }
        // Forward over the rest of a word, then over the separators after it: in "ab, cd" the
        // cursor goes from 0 to 4, then to 6.
        case KeyName::ctrl_right: {
            std::size_t i = m.cursor;
            while (i < m.line.size() && alnum(m.line[i])) ++i;
            while (i < m.line.size() && !alnum(m.line[i])) ++i;
            m.cursor = i;
            m.insert = false;
            break;
        }
        case KeyName::ctrl_j: m.insert = false; break;
        case KeyName::backspace:
            if (m.cursor > 0) {
                m.line.erase(--m.cursor, 1);
            } else if (!m.line.empty()) {
                // At the line's start backspace removes the first byte, and the cursor stays at 0.
                m.line.erase(0, 1);
            }
            break;
        case KeyName::del: if (m.cursor < m.line.size()) m.line.erase(m.cursor, 1); break;
        // One to eight blanks up to the next multiple of 8 (five from cursor 3), under the same
        // rules as a text group: they overwrite unless insert is on, and are refused whole if too
        // long.
        case KeyName::tab: store(m, std::string(8 - m.cursor % 8, ' ')); break;
        case KeyName::ins: m.insert = !m.insert; break;
        case KeyName::bell: ++m.bells; break;
        case KeyName::ctrl_t: case KeyName::function: case KeyName::text: break;
    }
    return Step::more;
}

bool gap(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The answer taken from a line, or nothing when it is refused.
bool model_answer(const std::string& line, std::string& answer) {
    std::size_t i = 0;
    while (i < line.size() && gap(line[i])) ++i;
    if (i < line.size() && line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        // Without a closing quote the answer is the rest of the line.
        answer = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
        i = close == std::string::npos ? line.size() : close + 1;
    } else {
        // The scan stops on the comma itself, which is no gap, so an unquoted answer with a comma
        // is refused at the end.
        const std::size_t comma = line.find(',', i);
        std::string part = line.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
        while (!part.empty() && part.back() == ' ') part.pop_back();
        answer = part;
        i = comma == std::string::npos ? line.size() : comma;
    }
    while (i < line.size() && gap(line[i])) ++i;
    // Anything left over refuses the line: "a,b" in quotes is taken, but the same followed by x is
    // not.
    return i == line.size();
}

void compare(const LineEditor& editor, const Model& m, int bells) {
    const AnswerLine& line = editor.line;
    // Lengths are compared first, so memcmp runs only over a length both sides share.
    if (static_cast<std::size_t>(line.length) != m.line.size() || std::memcmp(line.bytes, m.line.data(), m.line.size()) != 0) {
        std::abort();
    }
    if (static_cast<std::size_t>(line.cursor) != m.cursor || line.insert != m.insert) std::abort();
    if (static_cast<std::size_t>(editor.group_size) != m.group.size() || bells != m.bells) std::abort();
}

void compare_answer(const LineEditor& editor) {
    const std::string line(reinterpret_cast<const char*>(editor.line.bytes), static_cast<std::size_t>(editor.line.length));
    const AnswerSpan span = take_answer(line);
    std::string answer;
    if (model_answer(line, answer) != span.accepted) std::abort();
    // The span is checked only for an accepted line; a refused one has no answer to compare.
    if (span.accepted && line.substr(static_cast<std::size_t>(span.start), static_cast<std::size_t>(span.length)) != answer) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte: redirected bytes, or a terminal's bytes through the
    // keyboard's decoder (whose groups also end when no key waits).
    const bool keyboard = (data[0] & 1) != 0;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    LineEditor editor;
    editor_start(editor);
    Model model;
    int bells = 0;
    int count = 0;
    while (!bytes.empty()) {
        Key key;
        if (keyboard) {
            const DecodedKey decoded = decode_key(bytes, true);
            bytes.remove_prefix(decoded.used);
            // Bytes that make no key are dropped, and neither side sees them.
            if (decoded.status != Decoding::key) continue;
            key = decoded.key;
        } else {
            key = key_from_byte(static_cast<unsigned char>(bytes[0]));
            bytes.remove_prefix(1);
        }
        const EditorFeedback feedback = editor_feed(editor, key);
        bells += feedback.bells;
        const Step step = model_key(model, key);
        compare(editor, model, bells);
        if ((feedback.step == EditorStep::enter) != (step == Step::enter)) std::abort();
        if ((feedback.step == EditorStep::break_key) != (step == Step::stop)) std::abort();
        // A break ends the whole input; any bytes after it are not used.
        if (step == Step::stop) return 0;
        if (step == Step::enter) {
            // Must come before editor_start, as it reads the finished line from the editor.
            compare_answer(editor);
            // Accepted or refused ("Redo from start"), a new line begins.
            editor_start(editor);
            model = Model{};
            bells = 0;
        } else if (keyboard && (bytes.empty() || ++count % 3 == 0)) {
            // Ends the group on both sides after every third key counted here, and when the bytes
            // run out, so groups shorter than sixteen are also stored without a key to end them.
            bells += editor_end_group(editor).bells;
            end_group(model);
            compare(editor, model, bells);
        }
    }
    return 0;
}
