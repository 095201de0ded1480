/*
 * Runs the parsing, rounding, upper-case and number-printing helpers against tables of inputs and
 * expected results. Where the input is a single byte, all 256 codes are tried instead of samples.
 * The tests share no state, and the loops put the failing input in their messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/helpers.hpp"

namespace kivo {
namespace {

// An errorPos of 0 means success; otherwise it counts from 1 to the character that stopped the
// parse, or one past the end when the text ran out, and the value is 0. So "four" gives 1, "4.0"
// gives 2 and three spaces give 4. Hex digits fill all 32 bits, which is why $FFFFFFFF reads as
// -1.
TEST(ParseInteger, AcceptsAndRejectsAsTheFormSays) {
    struct Case {
        const char* text;
        std::int32_t value;
        std::size_t errorPos;
    };
    const Case cases[] = {
        {"4", 4, 0},          {" 4", 4, 0},         {"+4", 4, 0},
        {"004", 4, 0},        {"-17", -17, 0},      {"   -0", 0, 0},
        {"$A", 10, 0},        {"$a", 10, 0},        {"-$10", -16, 0},
        {"$FFFFFFFF", -1, 0}, {"$7FFFFFFF", 2147483647, 0},
        {"$000000010", 16, 0},
        {"2147483647", 2147483647, 0},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), 0},
        {"2147483648", 0, 10},  // the digit that leaves the range
        {"$100000000", 0, 10},  // more than 32 bits
        {"4 ", 0, 2},         {"four", 0, 1},       {"4.0", 0, 2},
        {"", 0, 1},           {"   ", 0, 4},        {"-", 0, 2},
        {"$", 0, 2},          {"+$", 0, 3},         {"$G", 0, 2},
        {"+-4", 0, 2},        {"4 4", 0, 2},        {"\t4", 0, 1},
        {"5", 5, 0},          {"x", 0, 1},
    };
    for (const Case& c : cases) {
        const ParsedInteger got = ParseInteger(c.text);
        EXPECT_EQ(got.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(got.errorPos, c.errorPos) << '"' << c.text << '"';
    }
}

TEST(ParseInteger, OneCharacterSucceedsExactlyForADecimalDigit) {
    for (int code = 0; code < 256; ++code) {
        // Built from a count and a character, so code 0 gives a text of length one rather than an
        // empty one.
        const std::string text(1, static_cast<char>(code));
        const bool digit = code >= '0' && code <= '9';
        EXPECT_EQ(ParseInteger(text).errorPos == 0, digit) << code;
    }
}

TEST(RoundHalfAway, HalvesGoAwayFromZeroAndExtremesClamp) {
    struct Case {
        double value;
        std::int32_t expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Adding 0.5 to 0.49999999999999994 gives exactly 1.0 in a double, so rounding by adding a
    // half and cutting would return 1 there instead of 0.
    const Case cases[] = {
        {2.5, 3},        {-2.5, -3},     {0.5, 1},        {-0.5, -1},
        {175.5, 176},    {159.5, 160},   {2.4999999999999996, 2},
        {0.49999999999999994, 0},        {3.0, 3},        {-0.0, 0},
        {1e12, 2147483647},              {-1e12, -2147483647 - 1},
        {2147483647.4, 2147483647},      {-2147483648.4, -2147483647 - 1},
        {inf, 2147483647},               {-inf, -2147483647 - 1},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundHalfAway(c.value), c.expected) << c.value;
}

TEST(UpperChar, OnlyLatinLowerCaseChanges) {
    for (int code = 0; code < 256; ++code) {
        const auto ch = static_cast<std::uint8_t>(code);
        const std::uint8_t expected = (code >= 'a' && code <= 'z') ? static_cast<std::uint8_t>(code - 32) : ch;
        EXPECT_EQ(UpperChar(ch), expected) << code;
    }
}

TEST(FormatNumber, DigitsAndMinusOnly) {
    EXPECT_EQ(FormatNumber(0), "0");
    EXPECT_EQ(FormatNumber(-255), "-255");
    // The smallest value has no positive counterpart in 32 bits, so its digits cannot come from
    // negating it first.
    EXPECT_EQ(FormatNumber(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

}  // namespace
}  // namespace kivo
