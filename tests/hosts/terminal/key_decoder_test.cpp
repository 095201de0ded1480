// The key decoder: UTF-8 to CP437, escape sequences to scan codes, the other
// sequences swallowed whole, the lone ESC, Enter and Backspace forms, Ctrl-C,
// and sequences split across reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/common/key_buffer.hpp"
#include "hosts/terminal/key_decoder.hpp"
#include "platform/cp437.hpp"

namespace kivo {
namespace {

using Keys = std::vector<DecodedKey>;

DecodedKey C(int code) { return DecodedKey::Char(static_cast<std::uint8_t>(code)); }
DecodedKey S(int code) { return DecodedKey::Scan(static_cast<std::uint8_t>(code)); }

std::string Show(const Keys& keys) {
    std::string text;
    for (const DecodedKey& key : keys) {
        if (!text.empty()) text += ' ';
        if (key.kind == DecodedKey::Kind::Interrupt) text += "^C";
        else if (key.kind == DecodedKey::Kind::Pause) text += "pause";
        else text += (key.kind == DecodedKey::Kind::Scan ? "0+" : "") + std::to_string(key.code);
    }
    return "[" + text + "]";
}

// All bytes at once, then the wait for more runs out.
Keys DecodeWhole(const std::string& bytes) {
    KeyDecoder decoder;
    Keys out;
    decoder.Feed(bytes, out);
    decoder.Flush(out);
    return out;
}

// One byte a read; nothing may come out early or be settled before its end.
Keys DecodeBytewise(const std::string& bytes) {
    KeyDecoder decoder;
    Keys out;
    for (const char b : bytes) decoder.Feed(std::string(1, b), out);
    decoder.Flush(out);
    return out;
}

struct Case {
    const char* name;
    std::string bytes;
    Keys keys;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // characters and the keys that are control codes
        {"ascii", "a9 ~", {C('a'), C('9'), C(' '), C('~')}},
        {"enter CR", "\r", {C(13)}},
        {"enter LF", "\n", {C(13)}},
        {"enter CR LF is one", "\r\n", {C(13)}},
        {"two enters", "\r\r\n\n", {C(13), C(13), C(13)}},
        {"LF CR is two", "\n\r", {C(13), C(13)}},
        {"backspace DEL and BS", "\x7f\b", {C(8), C(8)}},
        {"tab", "\t", {C(9)}},
        {"ctrl-c", "a\x03" "b", {C('a'), DecodedKey::Interrupt(), C('b')}},
        {"NUL is dropped", std::string("x\0y", 3), {C('x'), C('y')}},
        {"other control codes", "\x01\x1a", {C(1), C(26)}},
        // UTF-8 to CP437
        {"a-ring a-umlaut o-umlaut", "\xc3\xa5\xc3\xa4\xc3\xb6", {C(134), C(132), C(148)}},
        {"capitals", "\xc3\x85\xc3\x84\xc3\x96", {C(143), C(142), C(153)}},
        {"e-acute sharp-s nbsp", "\xc3\xa9\xc3\x9f\xc2\xa0", {C(130), C(225), C(255)}},
        {"three-byte box and shade", "\xe2\x94\x80\xe2\x96\x91", {C(196), C(176)}},
        {"unmapped euro and emoji ignored", "x\xe2\x82\xac\xf0\x9f\x98\x80y", {C('x'), C('y')}},
        {"C1 control ignored", "\xc2\x85z", {C('z')}},
        // bytes that are no UTF-8 are CP437 bytes
        {"lone high byte", "\x86\xff", {C(134), C(255)}},
        {"lead without continuation", "\xc3(", {C(0xc3), C('(')}},
        {"overlong form", "\xc0\xaf", {C(0xc0), C(0xaf)}},
        {"surrogate", "\xed\xa0\x80", {C(0xed), C(0xa0), C(0x80)}},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", {C(0xf4), C(0x90), C(0x80), C(0x80)}},
        {"cut-off character at the end", "\xe2\x94", {C(0xe2), C(0x94)}},
        // cursor keys, CSI and SS3, with and without modifiers
        {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {S(72), S(80), S(77), S(75)}},
        {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {S(72), S(80), S(77), S(75)}},
        {"CSI home end", "\x1b[H\x1b[F", {S(71), S(79)}},
        {"SS3 home end", "\x1bOH\x1bOF", {S(71), S(79)}},
        {"CSI tilde keys", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
         {S(71), S(82), S(83), S(79), S(73), S(81), S(71), S(79)}},
        {"SS3 F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {S(59), S(60), S(61), S(62)}},
        {"CSI F1-F5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {S(59), S(60), S(61), S(62), S(63)}},
        {"CSI F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {S(64), S(65), S(66), S(67), S(68)}},
        {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {S(59), S(60), S(61), S(62), S(63)}},
        {"modifiers are ignored", "\x1b[1;5C\x1b[1;2A\x1b[3;5~\x1b[15;2~\x1b[1;5P\x1bO5D", {S(77), S(72), S(83), S(63), S(59), S(75)}},
        {"rxvt modified keys", "\x1b[2^\x1b[3$\x1b[a\x1bOd", {S(82), S(83), S(72), S(75)}},
        // what is no key
        {"unknown CSI dropped", "\x1b[Z\x1b[200~\x1b[24~\x1b[E" "q", {C('q')}},
        {"mouse and reports dropped", "\x1b[<0;12;5M\x1b[?1;2c\x1b[I" "q", {C('q')}},
        {"cursor key with a count is no key", "\x1b[2A" "q", {C('q')}},
        {"broken sequence: the breaking byte stays", "\x1b[1\r\x1b[[\x03", {C(13), DecodedKey::Interrupt()}},
        {"endless parameters swallowed whole", "\x1b[" + std::string(40, '1') + "A" "q", {C('q')}},
        // the other sequences a terminal sends, swallowed whole by their grammar
        {"CSI of 45 parameter digits", "\x1b[" + std::string(45, '9') + "~q", {C('q')}},
        {"long CSI with an intermediate", "\x1b[" + std::string(40, '1') + " q" "z", {C('z')}},
        {"OSC up to BEL", "\x1b]0;title\x07q", {C('q')}},
        {"OSC up to ST", "\x1b]11;rgb:0000/0000/0000\x1b\\q", {C('q')}},
        {"long OSC", "\x1b]2;" + std::string(5000, 'x') + "\x07q", {C('q')}},
        {"DCS reply up to ST", "\x1bP1$r0m\x1b\\q", {C('q')}},
        {"APC, PM and SOS up to ST", "\x1b_x\x1b\\\x1b^y\x1b\\\x1bXz\x1b\\q", {C('q')}},
        {"X10 mouse report", "\x1b[M !!q", {C('q')}},
        {"X10 mouse report with high bytes", "\x1b[M\xff\xa0\x80q", {C('q')}},
        {"a control code ends a broken string and acts", "\x1b]0;ti\x03\r", {DecodedKey::Interrupt(), C(13)}},
        {"an ESC in a string starts a sequence", "\x1b]0;t\x1b[A", {S(72)}},
        {"ESC ] alone", "\x1b]", {C(27), C(']')}},
        {"ESC P alone", "\x1bP", {C(27), C('P')}},
        {"cut-off mouse report dropped", "\x1b[M!", {}},
        {"a control code ends a broken mouse report and acts", "\x1b[M;\x03\r", {DecodedKey::Interrupt(), C(13)}},
        // ESC alone and ESC with other keys
        {"lone ESC", "\x1b", {C(27)}},
        {"two ESCs", "\x1b\x1b", {C(27), C(27)}},
        {"ESC and a letter", "\x1bx", {C(27), C('x')}},
        {"ESC [ alone", "\x1b[", {C(27), C('[')}},
        {"ESC O alone", "\x1bO", {C(27), C('O')}},
        {"cut-off sequence dropped", "\x1b[1;5", {}},
        {"keys after a sequence", "\x1b[Aa\xc3\xa5", {S(72), C('a'), C(134)}},
    };
    return cases;
}

TEST(KeyDecoder, Table) {
    for (const Case& c : Cases()) {
        EXPECT_EQ(Show(DecodeWhole(c.bytes)), Show(c.keys)) << c.name;
    }
}

TEST(KeyDecoder, SplitAcrossReadsGivesTheSameKeys) {
    for (const Case& c : Cases()) {
        EXPECT_EQ(Show(DecodeBytewise(c.bytes)), Show(c.keys)) << c.name;
    }
}

TEST(KeyDecoder, HoldsOnlyWhatMayStillGrow) {
    KeyDecoder decoder;
    Keys out;
    decoder.Feed("\x1b", out);
    EXPECT_TRUE(decoder.Pending());
    decoder.Feed("[1;5", out);
    EXPECT_TRUE(decoder.Pending());
    EXPECT_TRUE(out.empty());
    decoder.Feed("D", out);
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(Show(out), Show({S(75)}));

    out.clear();
    decoder.Feed("\xc3", out);
    EXPECT_TRUE(decoder.Pending());
    decoder.Feed("\xb6", out);
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(Show(out), Show({C(148)}));

    out.clear();
    decoder.Feed("abc\r", out);  // a CR waits for nothing: it is Enter at once
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(Show(out), Show({C('a'), C('b'), C('c'), C(13)}));
    decoder.Feed("\n", out);  // and its LF, in the next read, is not a second one
    EXPECT_EQ(out.size(), 4u);
}

TEST(KeyDecoder, LongGarbageNeverPilesUp) {
    KeyDecoder decoder;
    Keys out;
    std::string noise = "\x1b[";
    for (int i = 0; i < 10000; ++i) noise += static_cast<char>('0' + i % 10);
    decoder.Feed(noise, out);
    decoder.Feed("\x1b[A", out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), S(72));
    EXPECT_FALSE(decoder.Pending());
}

// Every character of the code page, written to the terminal and typed back,
// is the same byte.
TEST(KeyDecoder, Cp437TypedBackIsTheSameByte) {
    for (int code = 128; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        EXPECT_EQ(Show(DecodeWhole(Cp437ToUtf8(std::string(1, static_cast<char>(byte))))), Show({C(code)})) << code;
    }
}

// The host's pause key, where the console asks for it: F12 with or without
// modifiers and the Pause key of terminals that report every key; split
// across reads it is the same; the neighbouring keys stay what they were.
TEST(KeyDecoder, PauseKeysWhenAskedFor) {
    const DecodedKey P = DecodedKey::Pause();
    struct Case {
        const char* bytes;
        Keys expected;
    };
    const Case cases[] = {
        {"\x1b[24~", {P}},
        {"\x1b[24;5~a", {P, C('a')}},
        {"\x1b[57362u", {P}},
        {"\x1b[23~\x1b[21~\x1b[2~", {S(68), S(82)}},  // F11 stays no key, F10 and Ins as ever
        {"\x1b[124~\x1b[240~", {}},
    };
    for (const Case& c : cases) {
        for (const bool bytewise : {false, true}) {
            KeyDecoder decoder;
            decoder.ReportPauseKeys(true);
            Keys out;
            const std::string bytes = c.bytes;
            if (bytewise) {
                for (const char ch : bytes) decoder.Feed(std::string(1, ch), out);
            } else {
                decoder.Feed(bytes, out);
            }
            decoder.Flush(out);
            EXPECT_EQ(Show(out), Show(c.expected)) << c.bytes << (bytewise ? " byte by byte" : "");
        }
    }
    EXPECT_EQ(Show(DecodeWhole("\x1b[24~\x1b[57362u")), Show({})) << "not asked for: no key";
}

}  // namespace
}  // namespace kivo
