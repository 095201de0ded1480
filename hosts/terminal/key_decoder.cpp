#include "hosts/terminal/key_decoder.hpp"

#include <array>

#include "hosts/common/key_buffer.hpp"
#include "platform/cp437.hpp"
#include "platform/utf8.hpp"

namespace kivo {

namespace {

constexpr std::uint8_t kEsc = 27;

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

void KeyDecoder::Flush(std::vector<DecodedKey>& out) { Decode(true, out); }

// Decodes from the front of held_ until it is empty or holds only the start
// of something longer. With `final`, such a start is settled as it stands.
void KeyDecoder::Decode(bool final, std::vector<DecodedKey>& out) {
    std::size_t pos = 0;
    const auto emit = [&](DecodedKey key) { out.push_back(key); };
    while (pos < held_.size()) {
        const std::string_view rest = std::string_view(held_).substr(pos);
        const auto b = static_cast<unsigned char>(rest[0]);
        const bool afterCr = afterCr_;
        afterCr_ = false;

        if (b == kEsc) {
            if (rest.size() == 1) {
                if (!final) break;
                emit(DecodedKey::Char(kEsc));
                pos += 1;
                continue;
            }
            const char introducer = rest[1];
            if (introducer == '[' && rest.size() >= 3 && rest[2] == '[') {
                // the Linux console's F1-F5: ESC [ [ A..E
                if (rest.size() < 4) {
                    if (!final) break;
                    pos = held_.size();
                    continue;
                }
                if (rest[3] >= 'A' && rest[3] <= 'E') {
                    emit(DecodedKey::Scan(static_cast<std::uint8_t>(scan::F1 + (rest[3] - 'A'))));
                    pos += 4;
                } else {
                    pos += 3;  // no such key: the byte after it is decoded on its own
                }
                continue;
            }
            if (introducer == '[' || introducer == 'O') {
                // parameters, then one final byte; SS3 takes only digits and ';'
                std::size_t i = 2;
                const auto isParameter = [&](unsigned char c) {
                    if (introducer == 'O') return (c >= '0' && c <= '9') || c == ';';
                    // rxvt's '$' is a final byte after a number
                    if (c == '$' && i > 2) return false;
                    return c >= 0x20 && c <= 0x3F;
                };
                while (i < rest.size() && i < kLongestSequence && isParameter(static_cast<unsigned char>(rest[i]))) ++i;
                if (i >= kLongestSequence) {
                    pos += i;  // a sequence without an end: dropped
                    continue;
                }
                if (i == rest.size()) {
                    if (!final) break;
                    if (rest.size() == 2) {
                        // ESC [ or ESC O alone: ESC, then the character
                        emit(DecodedKey::Char(kEsc));
                        pos += 1;
                    } else {
                        pos = held_.size();
                    }
                    continue;
                }
                const auto last = static_cast<unsigned char>(rest[i]);
                if (last < 0x40 && last != '$') {
                    // not a final byte: the broken sequence is dropped and this
                    // byte decoded on its own
                    pos += i;
                    continue;
                }
                if (last <= 0x7E) {
                    const std::string_view params = rest.substr(2, i - 2);
                    if (reportPause_ && introducer == '[' && IsPauseKey(params, static_cast<char>(last))) {
                        emit(DecodedKey::Pause());
                        pos += i + 1;
                        continue;
                    }
                    const std::optional<std::uint8_t> key =
                        introducer == '[' ? CsiKey(params, static_cast<char>(last)) : LetterKey(static_cast<char>(last));
                    if (key) emit(DecodedKey::Scan(*key));
                    pos += i + 1;
                } else {
                    pos += i;
                }
                continue;
            }
            // ESC and some other key (Alt with a key): ESC, then that key
            emit(DecodedKey::Char(kEsc));
            pos += 1;
            continue;
        }

        if (b < 0x80) {
            pos += 1;
            switch (b) {
                case 13:
                    emit(DecodedKey::Char(13));
                    afterCr_ = true;
                    break;
                case 10:
                    if (!afterCr) emit(DecodedKey::Char(13));
                    break;
                case 127:
                case 8:
                    emit(DecodedKey::Char(8));
                    break;
                case 3:
                    emit(DecodedKey::Interrupt());
                    break;
                case 0:
                    break;
                default:
                    emit(DecodedKey::Char(b));
                    break;
            }
            continue;
        }

        const Utf8Step step = DecodeUtf8(rest);
        if (step.kind == Utf8Step::Kind::Incomplete && !final) break;  // the rest is still to come
        if (step.kind != Utf8Step::Kind::Character) {
            // no UTF-8 here: the byte is a CP437 byte
            emit(DecodedKey::Char(b));
            pos += 1;
            continue;
        }
        if (const std::optional<std::uint8_t> code = UnicodeToCp437(step.value)) emit(DecodedKey::Char(*code));
        pos += step.length;
    }
    held_.erase(0, pos);
}

}  // namespace kivo
