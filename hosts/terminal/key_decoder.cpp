#include "hosts/terminal/key_decoder.hpp"

#include <array>

#include "hosts/common/key_buffer.hpp"
#include "platform/cp437.hpp"
#include "platform/platform.hpp"
#include "platform/utf8.hpp"

namespace kivo {

namespace {

constexpr std::uint8_t kEsc = keycode::Esc;

// The first number of a parameter string ("1;5" gives 1); -1 when there is
// none, -2 when it is no plain number (private markers, absurd lengths).
int FirstParameter(std::string_view params) {
    if (params.empty() || params[0] == ';') return -1;
    int value = 0;
    std::size_t i = 0;
    for (; i < params.size() && params[i] >= '0' && params[i] <= '9'; ++i) {
        if (i >= 4) return -2;
        value = value * 10 + (params[i] - '0');
    }
    if (i == 0) return -2;
    return value;
}

// The key of a cursor or function key named by a letter (CSI and SS3 alike).
std::optional<std::uint8_t> LetterKey(char final) {
    switch (final) {
        case 'A': case 'a': return scan::Up;
        case 'B': case 'b': return scan::Down;
        case 'C': case 'c': return scan::Right;
        case 'D': case 'd': return scan::Left;
        case 'H': return scan::Home;
        case 'F': return scan::End;
        case 'P': return scan::F1;
        case 'Q': return static_cast<std::uint8_t>(scan::F1 + 1);
        case 'R': return static_cast<std::uint8_t>(scan::F1 + 2);
        case 'S': return static_cast<std::uint8_t>(scan::F1 + 3);
        default: return std::nullopt;
    }
}

// The key of CSI n ~ (and rxvt's CSI n ^, n $, n @ for the same keys with
// Ctrl, Shift or both).
std::optional<std::uint8_t> TildeKey(int number) {
    switch (number) {
        case 1: case 7: return scan::Home;
        case 2: return scan::Ins;
        case 3: return scan::Del;
        case 4: case 8: return scan::End;
        case 5: return scan::PgUp;
        case 6: return scan::PgDn;
        default: break;
    }
    if (number >= 11 && number <= 15) return static_cast<std::uint8_t>(scan::F1 + (number - 11));
    if (number >= 17 && number <= 21) return static_cast<std::uint8_t>(scan::F1 + 5 + (number - 17));
    return std::nullopt;
}

std::optional<std::uint8_t> CsiKey(std::string_view params, char final) {
    const int number = FirstParameter(params);
    if (number == -2) return std::nullopt;
    if (final == '~' || final == '^' || final == '$' || final == '@') return TildeKey(number);
    // a cursor key with modifiers is CSI 1 ; m letter; other counts are no key
    if (number != -1 && number != 1) return std::nullopt;
    return LetterKey(final);
}

// F12 is CSI 24 ~; Pause has no sequence of its own in most terminals, and
// CSI 57362 u in those that report every key.
bool IsPauseKey(std::string_view params, char final) {
    const std::string_view number = params.substr(0, params.find(';'));
    return (final == '~' && number == "24") || (final == 'u' && number == "57362");
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::vector<DecodedKey>& out) {
    held_.append(bytes);
    Decode(false, out);
}

void KeyDecoder::Flush(std::vector<DecodedKey>& out) {
    Decode(true, out);
    // a sequence cut off in the middle is over: what comes later is typed
    if (swallow_ == Swallow::CsiRest) swallow_ = Swallow::None;
}

// Decodes from the front of held_ until it is empty or holds only the start
// of something longer. With `final`, such a start is settled as it stands.
void KeyDecoder::Decode(bool final, Keys& out) {
    std::size_t pos = 0;
    while (pos < held_.size()) {
        const std::optional<std::size_t> taken = Next(std::string_view(held_).substr(pos), final, out);
        if (!taken) break;
        pos += *taken;
    }
    held_.erase(0, pos);
}

std::optional<std::size_t> KeyDecoder::Next(std::string_view rest, bool final, Keys& out) {
    if (swallow_ == Swallow::CsiRest) return CsiRest(rest);
    if (swallow_ == Swallow::String) return ControlString(rest, final);
    const auto b = static_cast<unsigned char>(rest[0]);
    const bool afterCr = afterCr_;
    afterCr_ = false;
    std::optional<std::size_t> taken;
    if (b == kEsc) taken = Escape(rest, final, out);
    else if (b < 0x80) taken = Byte(b, afterCr, out);
    else taken = Utf8Character(rest, final, out);
    if (!taken) afterCr_ = afterCr;  // nothing happened yet
    return taken;
}

// --- escape sequences, by their introducer -----------------------------------

std::optional<std::size_t> KeyDecoder::Escape(std::string_view rest, bool final, Keys& out) {
    if (rest.size() == 1) {
        if (!final) return std::nullopt;
        out.push_back(DecodedKey::Char(kEsc));
        return 1;
    }
    switch (rest[1]) {
        case '[': return Csi(rest, final, out);
        case 'O': return Ss3(rest, final, out);
        case ']':  // OSC
        case 'P':  // DCS
        case '_':  // APC
        case '^':  // PM
        case 'X':  // SOS
            // alone, it may still be ESC with that key (Alt and the key)
            if (rest.size() == 2) {
                if (!final) return std::nullopt;
                out.push_back(DecodedKey::Char(kEsc));
                return 1;
            }
            swallow_ = Swallow::String;
            return 2;
        default:
            // ESC and some other key (Alt with a key): ESC, then that key
            out.push_back(DecodedKey::Char(kEsc));
            return 1;
    }
}

// CSI: ESC [, parameter and intermediate bytes (0x20-0x3F), one final byte
// (0x40-0x7E). rxvt's '$' after a number is a final byte too.
std::optional<std::size_t> KeyDecoder::Csi(std::string_view rest, bool final, Keys& out) {
    if (rest.size() >= 3 && rest[2] == '[') return LinuxFunctionKey(rest, final, out);
    if (rest.size() >= 3 && rest[2] == 'M') return X10Mouse(rest, final);
    std::size_t i = 2;
    const auto isParameter = [&](unsigned char c) { return c >= 0x20 && c <= 0x3F && !(c == '$' && i > 2); };
    while (i < rest.size() && i < kLongestSequence && isParameter(static_cast<unsigned char>(rest[i]))) ++i;
    if (i >= kLongestSequence) {
        swallow_ = Swallow::CsiRest;  // no key is that long: the rest goes as it comes
        return i;
    }
    if (i == rest.size()) {
        if (!final) return std::nullopt;
        if (rest.size() > 2) return rest.size();  // cut off: dropped
        out.push_back(DecodedKey::Char(kEsc));     // ESC [ alone: ESC, then the character
        return 1;
    }
    const auto last = static_cast<unsigned char>(rest[i]);
    // not a final byte: the broken sequence is dropped and this byte decoded on its own
    if (last < 0x40 && last != '$') return i;
    if (last > 0x7E) return i;
    const std::string_view params = rest.substr(2, i - 2);
    if (reportPause_ && IsPauseKey(params, static_cast<char>(last))) {
        out.push_back(DecodedKey::Pause());
        return i + 1;
    }
    if (const std::optional<std::uint8_t> key = CsiKey(params, static_cast<char>(last))) {
        out.push_back(DecodedKey::Scan(*key));
    }
    return i + 1;
}

// The rest of an overlong CSI: its parameter and intermediate bytes, then the
// final byte; a byte of no CSI ends it and is decoded on its own.
std::size_t KeyDecoder::CsiRest(std::string_view rest) {
    std::size_t i = 0;
    while (i < rest.size()) {
        const auto c = static_cast<unsigned char>(rest[i]);
        if (c >= 0x20 && c <= 0x3F) {
            ++i;
            continue;
        }
        swallow_ = Swallow::None;
        return c >= 0x40 && c <= 0x7E ? i + 1 : i;
    }
    return i;
}

// SS3: ESC O, digits and ';' (a modifier), one final letter.
std::optional<std::size_t> KeyDecoder::Ss3(std::string_view rest, bool final, Keys& out) {
    std::size_t i = 2;
    const auto isParameter = [](char c) { return (c >= '0' && c <= '9') || c == ';'; };
    while (i < rest.size() && i < kLongestSequence && isParameter(rest[i])) ++i;
    if (i >= kLongestSequence) return i;  // no key: dropped
    if (i == rest.size()) {
        if (!final) return std::nullopt;
        if (rest.size() > 2) return rest.size();
        out.push_back(DecodedKey::Char(kEsc));  // ESC O alone: ESC, then the character
        return 1;
    }
    const auto last = static_cast<unsigned char>(rest[i]);
    if (last < 0x40 || last > 0x7E) return i;
    if (const std::optional<std::uint8_t> key = LetterKey(static_cast<char>(last))) out.push_back(DecodedKey::Scan(*key));
    return i + 1;
}

// The Linux console's F1-F5: ESC [ [ A..E.
std::optional<std::size_t> KeyDecoder::LinuxFunctionKey(std::string_view rest, bool final, Keys& out) {
    if (rest.size() < 4) {
        if (!final) return std::nullopt;
        return rest.size();
    }
    if (rest[3] >= 'A' && rest[3] <= 'E') {
        out.push_back(DecodedKey::Scan(static_cast<std::uint8_t>(scan::F1 + (rest[3] - 'A'))));
        return 4;
    }
    return 3;  // no such key: the byte after it is decoded on its own
}

// An old-style mouse report: ESC [ M and three bytes (button, column, row),
// each 32 or more, since the terminal adds 32 to every value. A control code
// in their place ends the broken report and is decoded on its own, so that
// Enter, Backspace and Ctrl-C always act.
std::optional<std::size_t> KeyDecoder::X10Mouse(std::string_view rest, bool final) {
    constexpr std::size_t kLength = 6;
    for (std::size_t i = 3; i < kLength && i < rest.size(); ++i)
        if (static_cast<unsigned char>(rest[i]) < 0x20) return i;
    if (rest.size() >= kLength) return kLength;
    if (!final) return std::nullopt;
    return rest.size();
}

// The body of an OSC, DCS, APC, PM or SOS, up to its terminator: BEL (which
// ends an OSC) or ST (ESC \). An ESC before anything else ends it and starts
// a sequence of its own; any other control code ends the broken string and
// is decoded on its own, so that Enter, Backspace and Ctrl-C always act.
std::optional<std::size_t> KeyDecoder::ControlString(std::string_view rest, bool final) {
    std::size_t i = 0;
    while (i < rest.size()) {
        const auto c = static_cast<unsigned char>(rest[i]);
        if (c == 0x07) {
            swallow_ = Swallow::None;
            return i + 1;
        }
        if (c == kEsc) {
            if (i + 1 == rest.size() && !final) {
                if (i > 0) return i;  // the ESC waits for what follows it
                return std::nullopt;
            }
            swallow_ = Swallow::None;
            return i + 1 < rest.size() && rest[i + 1] == '\\' ? i + 2 : i;
        }
        if (c < 0x20 || c == 0x7F) {
            swallow_ = Swallow::None;
            return i;
        }
        ++i;
    }
    return i;
}

// --- single bytes and characters ---------------------------------------------

std::size_t KeyDecoder::Byte(unsigned char b, bool afterCr, Keys& out) {
    switch (b) {
        case '\r':
            out.push_back(DecodedKey::Char(keycode::Enter));
            afterCr_ = true;
            break;
        case 10:
            if (!afterCr) out.push_back(DecodedKey::Char(keycode::Enter));
            break;
        case 127:
        case 8:
            out.push_back(DecodedKey::Char(keycode::Backspace));
            break;
        case 3:
            out.push_back(DecodedKey::Interrupt());
            break;
        case 0:
            break;
        default:
            out.push_back(DecodedKey::Char(b));
            break;
    }
    return 1;
}

std::optional<std::size_t> KeyDecoder::Utf8Character(std::string_view rest, bool final, Keys& out) {
    const Utf8Step step = DecodeUtf8(rest);
    if (step.kind == Utf8Step::Kind::Incomplete && !final) return std::nullopt;  // the rest is still to come
    if (step.kind != Utf8Step::Kind::Character) {
        // no UTF-8 here: the byte is a CP437 byte
        out.push_back(DecodedKey::Char(static_cast<std::uint8_t>(rest[0])));
        return 1;
    }
    if (const std::optional<std::uint8_t> code = UnicodeToCp437(step.value)) out.push_back(DecodedKey::Char(*code));
    return step.length;
}

}  // namespace kivo
