#include "hosts/terminal/key_decoder.hpp"

#include <array>

#include "hosts/common/key_buffer.hpp"

namespace kivo {

namespace {

// Code page 437, bytes 128 to 255.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

constexpr std::uint8_t kEsc = 27;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the UTF-8 sequence that `lead` starts; 0 when it starts none.
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The second byte's range is narrower after some leads: this is what rules out
// overlong forms, surrogates and values beyond U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char second) {
    switch (lead) {
        case 0xE0: return second >= 0xA0 && second <= 0xBF;
        case 0xED: return second >= 0x80 && second <= 0x9F;
        case 0xF0: return second >= 0x90 && second <= 0xBF;
        case 0xF4: return second >= 0x80 && second <= 0x8F;
        default: return IsContinuation(second);
    }
}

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

        const std::size_t length = Utf8Length(b);
        std::size_t good = 1;  // bytes that fit a sequence so far
        while (length > 0 && good < length && good < rest.size()) {
            const auto next = static_cast<unsigned char>(rest[good]);
            if (good == 1 ? !SecondByteFits(b, next) : !IsContinuation(next)) break;
            ++good;
        }
        if (length > 0 && good == rest.size() && good < length && !final) break;  // the rest is still to come
        if (length == 0 || good < length) {
            // no UTF-8 here: the byte is a CP437 byte
            emit(DecodedKey::Char(b));
            pos += 1;
            continue;
        }
        char32_t value = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(rest[k]) & 0x3F);
        if (const std::optional<std::uint8_t> code = UnicodeToCp437(value)) emit(DecodedKey::Char(*code));
        pos += length;
    }
    held_.erase(0, pos);
}

char32_t Cp437ToUnicode(std::uint8_t code) {
    if (code < 0x80) return code;
    return kCp437High[code - 0x80];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t ch) {
    if (ch < 0x80) return static_cast<std::uint8_t>(ch);
    if (ch > 0xFFFF) return std::nullopt;
    for (std::size_t i = 0; i < kCp437High.size(); ++i) {
        if (kCp437High[i] == ch) return static_cast<std::uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

void AppendCp437AsUtf8(std::string& out, std::string_view cp437) {
    for (const char c : cp437) {
        const char32_t ch = Cp437ToUnicode(static_cast<std::uint8_t>(c));
        if (ch < 0x80) {
            out.push_back(static_cast<char>(ch));
        } else if (ch < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
            out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
            out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        }
    }
}

std::string Cp437ToUtf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    AppendCp437AsUtf8(out, cp437);
    return out;
}

}  // namespace kivo
