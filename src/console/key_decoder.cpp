#include "console/key_decoder.hpp"

#include "console/glyphs.hpp"

namespace korvel::console {
namespace {

constexpr unsigned char kEsc = 27;
constexpr unsigned char kDelete = 127;  // what the Backspace key sends
constexpr std::size_t kLongestSequence = 32;

// How the modifier parameter of a sequence (1 + shift 1, alt 2, ctrl 4,
// meta 8) reads for the editor: Shift leaves a cursor key as it is but makes
// a function key another key, Ctrl gives a key's Ctrl form, Alt and Meta give
// keys without a character.
enum class Modifier { none, shift, ctrl, other };

Modifier modifier_of(int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    if ((bits & (2 | 8)) != 0) return Modifier::other;
    if ((bits & 4) != 0) return Modifier::ctrl;
    if ((bits & 1) != 0) return Modifier::shift;
    return Modifier::none;
}

DecodedKey key(KeyName name, std::size_t used) { return DecodedKey{Decoding::key, named_key(name), used}; }
DecodedKey text(unsigned char byte, std::size_t used) { return DecodedKey{Decoding::key, text_key(byte), used}; }
DecodedKey skip(std::size_t used) { return DecodedKey{Decoding::skip, Key{}, used}; }
DecodedKey more() { return DecodedKey{}; }

// A key with a plain form and a Ctrl form (bell for the forms it lacks).
KeyName pick(Modifier modifier, KeyName plain, KeyName ctrl) {
    switch (modifier) {
        case Modifier::none:
        case Modifier::shift: return plain;
        case Modifier::ctrl: return ctrl;
        case Modifier::other: return KeyName::bell;
    }
    return KeyName::bell;
}

struct Parameters {
    int first = 1;       // 1 when absent
    int second = 1;      // the modifier, 1 when absent
    int count = 0;       // how many were given
    bool is_private = false;  // began with < = > ?
};

Parameters read_parameters(std::string_view params) {
    Parameters p;
    if (!params.empty() && params[0] >= '<' && params[0] <= '?') {
        p.is_private = true;
        return p;
    }
    int values[2] = {0, 0};
    bool given[2] = {false, false};
    int index = 0;
    for (char c : params) {
        if (c == ';' || c == ':') {
            if (++index >= 2) break;
        } else if (c >= '0' && c <= '9' && values[index] < 10000) {
            values[index] = values[index] * 10 + (c - '0');
            given[index] = true;
        }
    }
    if (given[0]) p.first = values[0];
    if (given[1]) p.second = values[1];
    p.count = given[1] ? 2 : (given[0] ? 1 : 0);
    return p;
}

// ESC [ number ~ and the rxvt forms ESC [ number ^ (Ctrl) and $ (Shift).
KeyName tilde_key(int number, Modifier modifier) {
    switch (number) {
        case 1: case 7: return pick(modifier, KeyName::home, KeyName::bell);
        case 4: case 8: return pick(modifier, KeyName::end, KeyName::ctrl_end);
        case 2: return pick(modifier, KeyName::ins, KeyName::bell);
        case 3: return pick(modifier, KeyName::del, KeyName::bell);
        case 11: case 12: case 13: case 14: case 15:
        case 17: case 18: case 19: case 20: case 21:
        case 23: case 24:
            return modifier == Modifier::none ? KeyName::function : KeyName::bell;
        default: return KeyName::bell;  // PgUp, PgDn, F13 and up, ...
    }
}

DecodedKey csi_key(const Parameters& p, char final_byte, std::size_t used) {
    if (p.is_private) return skip(used);
    const Modifier modifier = modifier_of(p.second);
    switch (final_byte) {
        case 'C': return key(pick(modifier, KeyName::right, KeyName::ctrl_right), used);
        case 'D': return key(pick(modifier, KeyName::left, KeyName::ctrl_left), used);
        case 'H': return key(pick(modifier, KeyName::home, KeyName::bell), used);
        case 'F': return key(pick(modifier, KeyName::end, KeyName::ctrl_end), used);
        case 'P': case 'Q': case 'S':
            return key(modifier == Modifier::none ? KeyName::function : KeyName::bell, used);
        case 'R':
            // ESC [ row ; column R is a cursor report that came late.
            if (p.count == 2) return skip(used);
            return key(modifier == Modifier::none ? KeyName::function : KeyName::bell, used);
        case '~':
            if (p.first == 200 || p.first == 201) return skip(used);  // paste marks
            return key(tilde_key(p.first, modifier), used);
        case '^': return key(tilde_key(p.first, Modifier::ctrl), used);
        case '$': return key(tilde_key(p.first, Modifier::shift), used);
        case 'I': case 'O': return skip(used);  // focus in and out
        default: return key(KeyName::bell, used);  // Up, Down, Shift+Tab, ...
    }
}

bool is_sequence_final(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

LongSequence next_part(unsigned char byte, SequencePart& part) {
    if (part != SequencePart::intermediates && byte >= 0x30 && byte <= 0x3F) {
        part = SequencePart::parameters;
        return LongSequence::goes_on;
    }
    // rxvt's Shift forms end in '$' after the parameters.
    if (part == SequencePart::parameters && byte == '$') return LongSequence::ends;
    if (byte >= 0x20 && byte <= 0x2F) {
        part = SequencePart::intermediates;
        return LongSequence::goes_on;
    }
    return is_sequence_final(byte) ? LongSequence::ends : LongSequence::cut_short;
}

// A sequence whose first kLongestSequence bytes have not ended it: passed
// over to its final byte (or to the byte that cuts it short), one bell.
DecodedKey long_sequence(std::string_view bytes, SequencePart part, bool complete) {
    for (std::size_t i = kLongestSequence; i < bytes.size(); ++i) {
        const LongSequence next = next_part(static_cast<unsigned char>(bytes[i]), part);
        if (next == LongSequence::ends) return key(KeyName::bell, i + 1);
        if (next == LongSequence::cut_short) return key(KeyName::bell, i);
    }
    if (complete) return key(KeyName::bell, bytes.size());
    return DecodedKey{Decoding::long_sequence, Key{}, bytes.size(), part};
}

// ESC [ ...: parameter bytes, intermediate bytes, a final byte.
DecodedKey decode_csi(std::string_view bytes, bool complete) {
    if (bytes.size() >= kLongestSequence) {
        SequencePart part = SequencePart::start;
        std::size_t end = 2;
        while (end < kLongestSequence && next_part(static_cast<unsigned char>(bytes[end]), part) == LongSequence::goes_on) {
            ++end;
        }
        if (end == kLongestSequence) return long_sequence(bytes, part, complete);
    }
    std::size_t i = 2;
    if (i < bytes.size() && bytes[i] == '[') {
        // The Linux console's F1..F5: ESC [ [ A..E.
        if (i + 1 >= bytes.size()) return complete ? key(KeyName::bell, bytes.size()) : more();
        const char f = bytes[i + 1];
        return key(f >= 'A' && f <= 'E' ? KeyName::function : KeyName::bell, i + 2);
    }
    const std::size_t params_start = i;
    while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
    const std::size_t params_end = i;
    // rxvt's Shift forms end in '$', which is otherwise an intermediate byte.
    if (i < bytes.size() && bytes[i] == '$' && params_end > params_start) {
        return csi_key(read_parameters(bytes.substr(params_start, params_end - params_start)), '$', i + 1);
    }
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
    if (i >= bytes.size()) return complete ? key(KeyName::bell, bytes.size()) : more();
    const auto final_byte = static_cast<unsigned char>(bytes[i]);
    if (final_byte < 0x40 || final_byte > 0x7E) return key(KeyName::bell, i);  // cut short
    return csi_key(read_parameters(bytes.substr(params_start, params_end - params_start)),
                   static_cast<char>(final_byte), i + 1);
}

// ESC O x, with an optional modifier digit before x (ESC O 5 C).
DecodedKey decode_ss3(std::string_view bytes, bool complete) {
    std::size_t i = 2;
    int parameter = 1;
    if (i < bytes.size() && bytes[i] >= '1' && bytes[i] <= '9') parameter = bytes[i++] - '0';
    if (i >= bytes.size()) return complete ? key(KeyName::bell, bytes.size()) : more();
    const Modifier modifier = modifier_of(parameter);
    const char x = bytes[i];
    const std::size_t used = i + 1;
    switch (x) {
        case 'C': return key(pick(modifier, KeyName::right, KeyName::ctrl_right), used);
        case 'D': return key(pick(modifier, KeyName::left, KeyName::ctrl_left), used);
        case 'H': return key(pick(modifier, KeyName::home, KeyName::bell), used);
        case 'F': return key(pick(modifier, KeyName::end, KeyName::ctrl_end), used);
        case 'P': case 'Q': case 'R': case 'S':
            return key(modifier == Modifier::none ? KeyName::function : KeyName::bell, used);
        case 'c': return key(KeyName::ctrl_right, used);  // rxvt's Ctrl+Right
        case 'd': return key(KeyName::ctrl_left, used);   // rxvt's Ctrl+Left
        case 'M': return key(KeyName::enter, used);       // keypad Enter
        case 'X': return text('=', used);
        default:
            // The keypad in application mode: ESC O j..y for * + , - . / 0..9.
            if (x >= 'j' && x <= 'y') return text(static_cast<unsigned char>("*+,-./0123456789"[x - 'j']), used);
            return key(KeyName::bell, used);
    }
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// A character typed as UTF-8: its byte when the screen has a glyph for it;
// a byte that begins no UTF-8 character is taken as it stands.
DecodedKey decode_utf8(std::string_view bytes, bool complete) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return text(lead, 1);
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return complete ? text(lead, 1) : more();
        const auto next = static_cast<unsigned char>(bytes[i]);
        if (!is_continuation(next)) return text(lead, 1);
        cp = (cp << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return text(lead, 1);
    const std::optional<unsigned char> byte = byte_of_glyph(cp);
    if (byte && is_text_byte(*byte)) return text(*byte, length);
    return key(KeyName::bell, length);
}

// ESC and what follows it.
DecodedKey decode_escape(std::string_view bytes, bool complete) {
    if (bytes.size() == 1) return complete ? key(KeyName::esc, 1) : more();
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (second == '[') return decode_csi(bytes, complete);
    if (second == 'O') return decode_ss3(bytes, complete);
    // Anything else after it (a key typed right after Esc, or what a
    // terminal sends for Alt with a key) is Esc, then that key: the answer
    // line has no Alt keys, and nothing typed is lost.
    return key(KeyName::esc, 1);
}

}  // namespace

LongSequence long_sequence_byte(unsigned char byte, SequencePart& part) { return next_part(byte, part); }

DecodedKey decode_key(std::string_view bytes, bool complete) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == kEsc) return decode_escape(bytes, complete);
    if (first == kDelete) return key(KeyName::backspace, 1);
    if (first >= 0x80) return decode_utf8(bytes, complete);
    return DecodedKey{Decoding::key, key_from_byte(first), 1};
}

}  // namespace korvel::console
