// The text helpers: code page 437 and its Unicode characters, and the one
// UTF-8 decoder and encoder that the terminal and the window share.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/utf8.hpp"

namespace kivo {
namespace {

TEST(Cp437, HighHalfRoundTrips) {
    for (int code = 128; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        const char32_t ch = Cp437ToUnicode(byte);
        // Nothing in the upper half may map to ASCII or to the control codes 0x80 to 0x9F, so 0xA0
        // is the floor.
        EXPECT_GE(ch, 0xA0u) << code;
        // Fatal on failure, because the next line dereferences the optional, which is undefined
        // when it is empty.
        ASSERT_TRUE(UnicodeToCp437(ch).has_value()) << code;
        EXPECT_EQ(*UnicodeToCp437(ch), byte) << code;
    }
    for (int code = 32; code < 127; ++code) {
        EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(code))), std::string(1, static_cast<char>(code)));
    }
    EXPECT_FALSE(UnicodeToCp437(0x20AC).has_value());    // euro sign
    EXPECT_FALSE(UnicodeToCp437(0x1F600).has_value());   // emoji
    EXPECT_FALSE(UnicodeToCp437(0x263A).has_value());    // the smiley glyph of code 1 is not typed as code 1
}

// The table against the system's own converter, where it has one.
TEST(Cp437, AgreesWithTheSystemConverter) {
    iconv_t convert = iconv_open("UTF-8", "CP437");
    // iconv_open reports failure with the value -1, not null; a system without this converter
    // skips the test instead of failing it.
    if (convert == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter on this system";
    for (int code = 128; code < 256; ++code) {
        char in = static_cast<char>(code);
        char outBytes[8] = {};
        char* inPtr = &in;
        char* outPtr = outBytes;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof outBytes;
        ASSERT_NE(iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1)) << code;
        // The bytes written are the 8 of the buffer less outLeft: a three-byte character leaves 5,
        // so the first 3 are compared.
        EXPECT_EQ(Cp437ToUtf8(std::string(1, in)), std::string(outBytes, sizeof outBytes - outLeft)) << code;
    }
    iconv_close(convert);
}

TEST(Cp437, TextToUtf8) {
    EXPECT_EQ(Cp437ToUtf8("KIVO \x86\x84\x94 \xb0\xdb"), "KIVO \xc3\xa5\xc3\xa4\xc3\xb6 \xe2\x96\x91\xe2\x96\x88");
    EXPECT_EQ(Cp437ToUtf8(""), "");
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    Utf8Step::Kind kind;
    char32_t value;
    std::size_t length;
};

// An invalid sequence has length 1 even when several of its bytes are bad, so a caller that skips
// it looks again at the next byte: after a lone 0xC3 the "a" is still there to be read. An
// incomplete one reports the bytes at hand, 2 for 0xF0 0x9F. Text behind a complete character is
// not counted, as the x in the second row shows.
TEST(Utf8, DecodeTable) {
    using K = Utf8Step::Kind;
    const std::vector<Utf8Case> cases = {
        {"ascii", "a", K::Character, U'a', 1},
        {"two bytes", "\xc3\xa5x", K::Character, 0xE5, 2},
        {"three bytes", "\xe2\x96\x91", K::Character, 0x2591, 3},
        {"four bytes", "\xf0\x9f\x98\x80", K::Character, 0x1F600, 4},
        {"highest", "\xf4\x8f\xbf\xbf", K::Character, 0x10FFFF, 4},
        {"lone continuation", "\x80", K::Invalid, 0, 1},
        {"overlong two", "\xc0\xaf", K::Invalid, 0, 1},
        {"overlong three", "\xe0\x80\xaf", K::Invalid, 0, 1},
        {"surrogate", "\xed\xa0\x80", K::Invalid, 0, 1},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", K::Invalid, 0, 1},
        {"lead then ascii", "\xc3" "a", K::Invalid, 0, 1},
        {"broken third byte", "\xe2\x96" "a", K::Invalid, 0, 1},
        {"cut after the lead", "\xe2", K::Incomplete, 0, 1},
        {"cut after two of four", "\xf0\x9f", K::Incomplete, 0, 2},
        {"byte 0xff", "\xff", K::Invalid, 0, 1},
    };
    for (const Utf8Case& c : cases) {
        const Utf8Step step = DecodeUtf8(c.bytes);
        EXPECT_EQ(step.kind, c.kind) << c.name;
        EXPECT_EQ(step.length, c.length) << c.name;
        // For the other kinds the value is not compared; the 0 in their rows is only a filler.
        if (c.kind == K::Character) {
            EXPECT_EQ(step.value, c.value) << c.name;
        }
    }
}

TEST(Utf8, EncodeRoundTrips) {
    // Apart from 0x41 and the highest character, these are the edges where the encoded length
    // changes: 0x7F and 0x80 part one byte from two, 0x7FF and 0x800 two from three, 0xFFFF and
    // 0x10000 three from four.
    for (const char32_t ch : {char32_t{0x41}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                              char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
        std::string bytes;
        AppendUtf8(bytes, ch);
        const Utf8Step step = DecodeUtf8(bytes);
        EXPECT_EQ(step.kind, Utf8Step::Kind::Character) << static_cast<unsigned>(ch);
        EXPECT_EQ(step.value, ch);
        EXPECT_EQ(step.length, bytes.size());
    }
}

}  // namespace
}  // namespace kivo
