/*
 * Checks how a pattern string becomes the numbers a run starts with. ScanPattern either rejects
 * the text or sums it up, SplitBalls shares the balls between the hands, and ComputeVScale turns
 * the greatest height into a drawing scale. PreparePattern is tested through its dialogs: it takes
 * the pattern from Program, asks for the ball count and then the left hand's share, waits for a
 * key and leaves its results in program.sim. Keys are queued on the fake platform before the call,
 * in the order the prompts read them.
 */
#include <gtest/gtest.h>

#include "frontend/menu.hpp"
#include "pattern/analysis.hpp"
#include "support/fake_platform.hpp"

namespace kivo {
namespace {

// The proposed ball count is throwSum over throwCount, halves rounded up: 52 gives 7 / 2 = 3.5, so
// 4 balls. Skips stay out of the divisor, which is why "4." needs 4 balls and "40" only 2. Among
// these rows the warning comes exactly where that average is not whole.
TEST(ScanPattern, WorkedExamples) {
    struct Case {
        const char* pattern;
        // A 0 counts in throwCount but not as a throw of either hand. A pattern of odd length
        // changes hands on each repeat, so its hand counts cover two rounds: 531 gives each hand
        // 3, while 52 gives each hand 1.
        int throwCount, throwSum, skipCount, leftThrows, rightThrows;
        double maxHeight;
        int ballCount, leftBalls, rightBalls;
        double vScale;
        bool warning;
    };
    const Case cases[] = {
        {"531", 3, 9, 0, 3, 3, 5.3, 3, 2, 1, 0.42135, false},
        {"441", 3, 9, 0, 3, 3, 4.0, 3, 2, 1, 0.24, false},
        {"3S", 1, 3, 0, 1, 1, 3.6, 3, 2, 1, 0.1944, false},
        {"S3", 1, 3, 0, 1, 1, 3.6, 3, 2, 1, 0.1944, false},
        {"4.", 1, 4, 1, 1, 0, 4.0, 4, 4, 0, 0.24, false},
        {"40", 2, 4, 0, 1, 0, 4.0, 2, 2, 0, 0.24, false},
        {"52", 2, 7, 0, 1, 1, 5.3, 4, 2, 2, 0.42135, true},
        {"0.5", 2, 5, 1, 1, 1, 5.3, 3, 2, 1, 0.42135, true},
        {"753", 3, 15, 0, 3, 3, 7.5, 5, 3, 2, 0.84375, false},
        {"111", 3, 3, 0, 3, 3, 1.0, 1, 1, 0, 0.2, false},
        {"001", 3, 1, 0, 1, 1, 1.3, 0, 0, 0, 0.2, true},
        {"9", 1, 9, 0, 1, 1, 9.4, 9, 5, 4, 1.3254, false},
        {"!M3O+T", 1, 3, 0, 1, 1, 3.6, 3, 2, 1, 0.1944, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const ScanResult scan = ScanPattern(c.pattern);
        ASSERT_EQ(scan.rejection, ScanRejection::None);
        const PatternSummary& s = scan.summary;
        EXPECT_EQ(s.throwCount, c.throwCount);
        EXPECT_EQ(s.throwSum, c.throwSum);
        EXPECT_EQ(s.skipCount, c.skipCount);
        EXPECT_EQ(s.leftThrows, c.leftThrows);
        EXPECT_EQ(s.rightThrows, c.rightThrows);
        EXPECT_EQ(s.maxHeight, c.maxHeight);

        // drive the dialogs with Enter at both prompts and a start key
        test::FakePlatform platform;
        Program program(platform);
        program.pattern = c.pattern;
        // One key after the two prompts is enough for rows with the warning and rows without it.
        platform.Type("\r\rx");
        ASSERT_TRUE(PreparePattern(program));
        EXPECT_EQ(program.sim.ballCount, c.ballCount);
        EXPECT_EQ(program.sim.leftBalls, c.leftBalls);
        EXPECT_EQ(program.sim.rightBalls, c.rightBalls);
        EXPECT_DOUBLE_EQ(program.sim.vScale, c.vScale);
        EXPECT_EQ(platform.Screen().find("does not look right") != std::string::npos, c.warning);
    }
}

// A bad character wins over a missing throw: "!X" has both faults and reports InvalidCharacter.
// NoThrow can therefore be decided only after the whole text has been scanned.
TEST(ScanPattern, RejectsInvalidCharacterBeforeMissingThrow) {
    const std::pair<const char*, ScanRejection> cases[] = {
        {"X", ScanRejection::InvalidCharacter},  {"5 1", ScanRejection::InvalidCharacter},
        {"5,1", ScanRejection::InvalidCharacter}, {" ", ScanRejection::InvalidCharacter},
        {"!X", ScanRejection::InvalidCharacter},  {"\x8f", ScanRejection::InvalidCharacter},
        {"!", ScanRejection::NoThrow},            {"S.", ScanRejection::NoThrow},
        {"+T", ScanRejection::NoThrow},           {"M", ScanRejection::NoThrow},
    };
    for (const auto& [pattern, reason] : cases) EXPECT_EQ(ScanPattern(pattern).rejection, reason) << pattern;
}

// The leading 3 supplies a throw, so the second byte alone decides the result. Lower-case letters
// are refused here too; UpperPattern is what turns "3s" into "3S".
TEST(ScanPattern, TakesExactlyTheLanguagesCharacters) {
    // every byte after a throw: refused unless it is a digit, a modifier or "."
    const std::string language = "0123456789!MOST+.";
    for (int code = 0; code < 256; ++code) {
        const char ch = static_cast<char>(code);
        const bool inLanguage = language.find(ch) != std::string::npos;
        const ScanRejection got = ScanPattern(std::string("3") + ch).rejection;
        EXPECT_EQ(got == ScanRejection::InvalidCharacter, !inLanguage) << "code " << code;
    }
}

// The left share follows the left hand's part of the throws, and the right hand takes the rest, so
// the two always add up to n in this table. With 3 balls and equal throws the left share is 1.5,
// which becomes 2 and leaves 1.
TEST(SplitBalls, EqualSharesGiveTheLeftHandTheLargerHalf) {
    const int left[] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5};
    const int right[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    for (int n = 0; n <= 9; ++n) {
        const HandSplit split = SplitBalls(static_cast<std::uint8_t>(n), 3, 3);
        EXPECT_EQ(split.leftBalls, left[n]) << n;
        EXPECT_EQ(split.rightBalls, right[n]) << n;
        // a pattern of zeros splits the same way, without dividing by zero
        const HandSplit zeros = SplitBalls(static_cast<std::uint8_t>(n), 0, 0);
        EXPECT_EQ(zeros.leftBalls, left[n]) << n;
        EXPECT_EQ(zeros.rightBalls, right[n]) << n;
    }
    // uneven shares: 4. has every throw on the left
    EXPECT_EQ(SplitBalls(4, 1, 0).leftBalls, 4);
    // 20 * 1 / 3 is about 6.67 and comes out as 7, not cut down to 6; the right hand gets the
    // other 13.
    EXPECT_EQ(SplitBalls(20, 1, 2).leftBalls, 7);
    EXPECT_EQ(SplitBalls(20, 1, 2).rightBalls, 13);
}

TEST(ComputeVScale, SmallThrowsAreDrawnAtPointTwo) {
    const std::pair<double, double> cases[] = {
        {1.0, 0.2}, {1.3, 0.2}, {2.3, 0.2}, {3.6, 0.1944}, {4.0, 0.24}, {5.3, 0.42135},
        {6.3, 0.59535}, {7.5, 0.84375}, {8.0, 0.96}, {9.4, 1.3254},
    };
    for (const auto& [height, scale] : cases) {
        const double expected = height < 3 ? 0.2 : height * height * 3 / 200;
        // Exact equality ties the function to this order of arithmetic, since regrouping the
        // factors can change the last bit. The tolerance below is for the decimal values in the
        // table.
        EXPECT_EQ(ComputeVScale(height), expected) << height;
        EXPECT_NEAR(ComputeVScale(height), scale, 1e-12) << height;
    }
}

// The code stored is 109, the lower-case m as typed, not the 77 of a capital. The divisor and dots
// mode start at other values so that their reset to 2 and 0 shows.
TEST(PreparePattern, StartKeyIsKeptAsRead) {
    test::FakePlatform platform;
    Program program(platform);
    program.pattern = "531";
    program.sim.presentDivisor = 4;
    program.sim.dotsMode = 1;
    platform.Type("\r\rm");
    ASSERT_TRUE(PreparePattern(program));
    EXPECT_EQ(program.sim.lastKey, 109);
    EXPECT_EQ(program.sim.presentDivisor, 2);
    EXPECT_EQ(program.sim.dotsMode, 0);
}

// The reset happens even though the pattern is refused, but the ball count of the previous run, 7,
// survives. The k is used up by the key wait after the refusal, so no key is left for the next
// prompt.
TEST(PreparePattern, RejectedPatternStillResetsSpeedAndDots) {
    test::FakePlatform platform;
    Program program(platform);
    program.pattern = "5X1";
    program.sim.presentDivisor = 1;
    program.sim.dotsMode = 1;
    program.sim.ballCount = 7;
    platform.Type("k");
    EXPECT_FALSE(PreparePattern(program));
    EXPECT_EQ(program.sim.presentDivisor, 2);
    EXPECT_EQ(program.sim.dotsMode, 0);
    EXPECT_EQ(program.sim.ballCount, 7);
    EXPECT_EQ(platform.KeysLeft(), 0u);
}

// Leading blanks, a plus sign, leading zeros and $ for hexadecimal are accepted, but a trailing
// blank or a line of blanks is not a number. An empty line takes the proposed 3. In the row with
// $15, -1 is refused, $15 is 21 and refused as well, and then 0 is accepted. 256 must be refused
// before it is narrowed to a byte, where it would become 0.
TEST(PreparePattern, AnswersAtTheBallCountPrompt) {
    struct Case {
        const char* answers;  // typed at the ball-count prompt, lines ending in \r
        int ballCount;
        int refusals;
        const char* message;
    };
    const Case cases[] = {
        {"\r", 3, 0, ""},
        {" 5\r", 5, 0, ""},
        {"+4\r", 4, 0, ""},
        {"004\r", 4, 0, ""},
        {"$A\r", 10, 0, ""},
        {"5 \r5\r", 5, 1, "A number please."},
        {"five\r\r", 3, 1, "A number please."},
        {"4.0\r   \r\r", 3, 2, "A number please."},
        {"21\r20\r", 20, 1, "A number from 0 to 20 please."},
        {"-1\r$15\r0\r", 0, 2, "A number from 0 to 20 please."},
        {"256\r\r", 3, 1, "A number from 0 to 20 please."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        test::FakePlatform platform;
        Program program(platform);
        program.pattern = "531";
        // The added Enter accepts the proposed left-hand share and the blank is the start key.
        platform.Type(std::string(c.answers) + "\r ");
        ASSERT_TRUE(PreparePattern(program));
        EXPECT_EQ(program.sim.ballCount, c.ballCount);
        const std::string screen = platform.Screen();
        int prompts = 0;
        for (std::size_t at = screen.find("Number of balls (3) :"); at != std::string::npos;
             at = screen.find("Number of balls (3) :", at + 1))
            ++prompts;
        // Each refusal asks again, so the prompt appears once more than there are refusals.
        EXPECT_EQ(prompts, c.refusals + 1);
        if (c.refusals) {
            // The line ends on both sides require the message to stand alone on its row.
            EXPECT_NE(screen.find(std::string("\n") + c.message + "\n"), std::string::npos);
        }
    }
}

// The left hand may hold from none to all of the balls, and the right hand gets what remains. With
// 3 balls, 4 and -1 are refused, then 1 leaves 2 for the right.
TEST(PreparePattern, LeftHandAnswersStayWithinTheBallCount) {
    struct Case {
        const char* answers;
        int left, right;
        int refusals;
    };
    const Case cases[] = {
        {"\r", 2, 1, 0}, {"0\r", 0, 3, 0}, {"3\r", 3, 0, 0},
        {"4\r-1\r1\r", 1, 2, 2}, {"x\r\r", 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        test::FakePlatform platform;
        Program program(platform);
        program.pattern = "531";
        // The first Enter accepts 3 balls, so the answers in the table reach the left-hand prompt;
        // the final blank is the start key.
        platform.Type(std::string("\r") + c.answers + " ");
        ASSERT_TRUE(PreparePattern(program));
        EXPECT_EQ(program.sim.leftBalls, c.left);
        EXPECT_EQ(program.sim.rightBalls, c.right);
        EXPECT_NE(platform.Screen().find("Balls in right hand : " + std::to_string(c.right)), std::string::npos);
    }
}

// Three CP437 letters outside ASCII change case through single pairs, 134 to 143, 132 to 142 and
// 148 to 153, not by the fixed distance of 32 that serves a to z.
TEST(UpperPattern, LatinAndThreeCodePageLetters) {
    EXPECT_EQ(UpperPattern("3s"), "3S");
    EXPECT_EQ(UpperPattern("mot!+.az09"), "MOT!+.AZ09");
    EXPECT_EQ(UpperPattern("\x86\x84\x94"), "\x8f\x8e\x99");
    // every other byte is unchanged, and so is the length
    std::string all;
    for (int code = 1; code < 256; ++code) all.push_back(static_cast<char>(code));
    const std::string upper = UpperPattern(all);
    ASSERT_EQ(upper.size(), all.size());
    for (int code = 1; code < 256; ++code) {
        // The text starts at code 1, so code sits at index code - 1. Without the unsigned cast,
        // bytes from 128 up would compare as negative numbers where char is signed.
        const auto got = static_cast<unsigned char>(upper[static_cast<std::size_t>(code - 1)]);
        int expected = code;
        if (code >= 'a' && code <= 'z') expected = code - 32;
        if (code == 134) expected = 143;
        if (code == 132) expected = 142;
        if (code == 148) expected = 153;
        EXPECT_EQ(got, expected) << code;
    }
}

}  // namespace
}  // namespace kivo
