// The whole program in-process on the test host: scripted keys in, the 80 x 25
// console out, compared screen by screen with what the user must see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/menu.hpp"
#include "support/fake_platform.hpp"

namespace kivo {
namespace {

// Plays whole sessions against a fake platform and compares the final console with literal text.
// RunWith loads a font, queues the keys, runs the program to its end and returns the screen,
// cursor and exit code. Tests that need the platform or the program's own state afterwards build
// both themselves. The help text fills 16 of the 25 console rows, so a dialog of more than nine
// lines scrolls, and the expected text then begins further down in the help.
const char* const kHelp =
    "KIVO v1.0\n"
    "\n"
    "Keys during simulation             KIVO Siteswap language\n"
    "----------------------             ----------------------\n"
    "[S]   Toggle sound                 0-9   Throw weight 0-9\n"
    "[L]   Toggle center line           M     Column middle\n"
    "[Q]   Scale down on X              O     Column outside\n"
    "[Z]   Scale up on X                S     Same hand\n"
    "[M]   Quickly pass ball            T     Over the top (tennis)\n"
    "[P]   Toggle dots/balls            !     Toggle reverse\n"
    "[+]   Increase animation speed     +     Throw more than one ball\n"
    "[-]   Decrease animation speed     .     No throw\n"
    "[1-9] Toggle ball\n"
    "[SPC] Return to this screen\n"
    "[ESC] Quit the program\n"
    "\n";

// The help screen, an empty line at the prompt, and the farewell below it.
const std::string kHelpThenFarewell = std::string(kHelp) +
                                      "KIVO-Siteswap :\n"
                                      "\n"
                                      "Thank's for using KIVO.\n"
                                      "Hope you found some nice patterns!\n"
                                      "\n"
                                      "Good luck...";

// Copies what the tests compare, as the platform itself ends with RunWith. Row and column count
// from 0.
struct Session {
    int exitCode;
    std::string screen;
    int cursorRow;
    int cursorColumn;
};

// Runs the program with a good font and the typed keys; the input ends after them.
Session RunWith(const std::string& keys, std::size_t fontBytes = 64000) {
    test::FakePlatform platform;
    platform.SetFile("font.dat", std::vector<std::uint8_t>(fontBytes, 7));
    platform.Type(keys);
    // Without this the keys would have to end the program themselves; with it, a session can stop
    // at a key wait and leave that screen to be compared.
    platform.inputEnds = true;
    Program program(platform);
    const int code = RunProgram(program);
    return Session{code, platform.Screen(), platform.CursorRow(), platform.CursorColumn()};
}

TEST(Transcript, DialogsFor531WithEnterAtBothPrompts) {
    // The three Enters close the pattern, the ball count and the left hand. The proposals come
    // from the throws: (5 + 3 + 1) / 3 is 3 balls, 2 of them left, and the right hand gets the
    // remaining 1.
    const Session run = RunWith("531\r\r\r");
    EXPECT_EQ(run.screen, std::string(kHelp) +
                              "KIVO-Siteswap : 531\n"
                              "\n"
                              "Number of balls (3) :\n"
                              "Balls in left hand (2) :\n"
                              "Balls in right hand : 1\n"
                              "\n"
                              "Press any key to display the pattern...");
    // the cursor waits behind the last line (row 23 of the console)
    EXPECT_EQ(run.cursorRow, 22);
    // The last line is 39 characters long and no newline follows it, so the cursor stays in column
    // 39.
    EXPECT_EQ(run.cursorColumn, 39);
    EXPECT_EQ(run.exitCode, 0);
}

TEST(Transcript, WarningFor52) {
    // 7 / 2 is 3.5 and the proposal is 4, so even the proposed count brings the warning. The nine
    // lines of this dialog just fill the console, and the help stays whole.
    const Session run = RunWith("52\r\r\r");
    EXPECT_EQ(run.screen, std::string(kHelp) +
                              "KIVO-Siteswap : 52\n"
                              "\n"
                              "Number of balls (4) :\n"
                              "Balls in left hand (2) :\n"
                              "Balls in right hand : 2\n"
                              "\n"
                              "This pattern does not look right, but who cares... :)\n"
                              "\n"
                              "Press any key to display the pattern...");
}

TEST(Transcript, RefusedAnswersRepeatThePromptAndScroll) {
    // In turn: x is no number, 5 is taken, 9 is more than those 5 balls, and Enter takes the
    // proposed 3. That proposal follows the count typed, not the 3 balls of the pattern, and the
    // right hand gets 5 - 3 = 2.
    const Session run = RunWith("531\rx\r5\r9\r\r");
    // nine lines below the prompt do not fit: the console has scrolled by four
    std::string help(kHelp);
    // Finds where the fifth help line starts by stepping past four newlines. The dialog has 13
    // lines, and 16 + 13 - 25 = 4 rows are lost at the top.
    const std::size_t fourLines = [&] {
        std::size_t at = 0;
        for (int i = 0; i < 4; ++i) at = help.find('\n', at) + 1;
        return at;
    }();
    EXPECT_EQ(run.screen, help.substr(fourLines) +
                              "KIVO-Siteswap : 531\n"
                              "\n"
                              "Number of balls (3) : x\n"
                              "A number please.\n"
                              "Number of balls (3) : 5\n"
                              "Balls in left hand (3) : 9\n"
                              "May not exceed the number of balls in the pattern.\n"
                              "Balls in left hand (3) :\n"
                              "Balls in right hand : 2\n"
                              "\n"
                              "This pattern does not look right, but who cares... :)\n"
                              "\n"
                              "Press any key to display the pattern...");
}

TEST(Transcript, RefusedBallCountOf21) {
    // 21 is the first count above the range. After the refusal the prompt comes back with the same
    // proposal, and Enter takes it.
    const Session run = RunWith("531\r21\r\r\r");
    EXPECT_EQ(run.screen, std::string(kHelp) +
                              "KIVO-Siteswap : 531\n"
                              "\n"
                              "Number of balls (3) : 21\n"
                              "A number from 0 to 20 please.\n"
                              "Number of balls (3) :\n"
                              "Balls in left hand (2) :\n"
                              "Balls in right hand : 1\n"
                              "\n"
                              "Press any key to display the pattern...");
}

TEST(Transcript, ZerosAndOneRefuseEveryLeftHandAnswerAboveZero) {
    // 1 / 3 gives a proposal of 0 balls, so a left hand of 1 is already too many and only 0 gets
    // through. The screen loses the title and the empty line below it, 16 + 11 - 25 = 2 rows.
    const Session run = RunWith("001\r\r1\r\r");
    // eleven lines below the help screen: the console has scrolled by two
    const std::string help(kHelp);
    EXPECT_EQ(run.screen, help.substr(help.find("Keys during")) +
                              "KIVO-Siteswap : 001\n"
                              "\n"
                              "Number of balls (0) :\n"
                              "Balls in left hand (0) : 1\n"
                              "May not exceed the number of balls in the pattern.\n"
                              "Balls in left hand (0) :\n"
                              "Balls in right hand : 0\n"
                              "\n"
                              "This pattern does not look right, but who cares... :)\n"
                              "\n"
                              "Press any key to display the pattern...");
}

TEST(Transcript, RejectedPatternsWaitForAKeyThenShowTheHelpAgain) {
    const Session waiting = RunWith("5x1\r");
    EXPECT_EQ(waiting.screen, std::string(kHelp) +
                                  "KIVO-Siteswap : 5x1\n"
                                  "\n"
                                  "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.\n"
                                  "\n"
                                  "Press any key to enter a new pattern...");
    // Unlike the wait before the display, this message ends with a newline: it stands in row 20
    // and the cursor is at the start of row 21.
    EXPECT_EQ(waiting.cursorRow, 21);
    EXPECT_EQ(waiting.cursorColumn, 0);

    const Session noThrow = RunWith("!\r");
    EXPECT_NE(noThrow.screen.find("KIVO-Siteswap : !\n\nA pattern has to contain at least ONE number.\n\n"
                                  "Press any key to enter a new pattern..."),
              std::string::npos);

    // after the key the cycle starts again; an empty line then ends the program
    const Session again = RunWith("5x1\rk\r");
    // k only answers the key wait and does not reach the prompt. The refused pattern is gone from
    // the screen, so the console was cleared before the help came back.
    EXPECT_EQ(again.screen, kHelpThenFarewell);
    EXPECT_EQ(again.exitCode, 0);
}

TEST(Transcript, EmptyPatternSaysFarewellBelowTheHelp) {
    for (const char* keys : {"\r", ""}) {  // Enter, or the input ending at the prompt
        const Session run = RunWith(keys);
        EXPECT_EQ(run.screen, kHelpThenFarewell);
        EXPECT_EQ(run.exitCode, 0);
    }
    // a line of blanks is no empty pattern
    EXPECT_NE(RunWith("   \r").screen.find("Patterns may only contain"), std::string::npos);
}

TEST(Transcript, PromptTakesAtMost126Characters) {
    // The last four of the 130 characters are dropped. The prompt takes 16 of 80 columns, which
    // leaves 64 digits on the first line and 126 - 64 = 62 on the second.
    const Session run = RunWith(std::string(130, '3') + "\r");
    EXPECT_NE(run.screen.find("Number of balls (3) :"), std::string::npos);
    // 16 + 126 characters wrap onto a second console line
    EXPECT_NE(run.screen.find("KIVO-Siteswap : " + std::string(64, '3') + "\n" + std::string(62, '3') + "\n"),
              std::string::npos);
}

TEST(StartUp, FontFileChecks) {
    struct Case {
        long bytes;  // -1: no file
        const char* screenStart;
    };
    // 64000 bytes is the smallest size accepted, with 63999 just below it, and larger files are
    // taken as well. A missing file and an empty one get different messages.
    const Case cases[] = {
        {-1, "The file font.dat was not found."},
        {0, "The file font.dat has to have the size 64 K and it doesn't."},
        {63999, "The file font.dat has to have the size 64 K and it doesn't."},
        {64000, "KIVO v1.0\n\nKeys during simulation"},
        {64001, "KIVO v1.0\n\nKeys during simulation"},
        {65536, "KIVO v1.0\n\nKeys during simulation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        test::FakePlatform platform;
        std::vector<std::uint8_t> bytes(c.bytes > 0 ? static_cast<std::size_t>(c.bytes) : 0);
        // Varying bytes let the comparison below notice a font copied from the wrong offset, which
        // a constant fill would hide.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
        if (c.bytes >= 0) platform.SetFile("font.dat", bytes);
        platform.Type("\r");
        Program program(platform);
        EXPECT_EQ(RunProgram(program), 0);
        EXPECT_EQ(platform.Screen().rfind(c.screenStart, 0), 0u) << platform.Screen();
        if (c.bytes >= 64000) {
            // Leaving at the prompt keeps glyphFont, so it can still be compared here. It must
            // equal the start of the file; bytes beyond its length are ignored.
            ASSERT_TRUE(program.glyphFont);
            EXPECT_TRUE(std::equal(program.glyphFont->begin(), program.glyphFont->end(), bytes.begin()));
        } else {
            // the message stands alone at the top
            EXPECT_EQ(platform.Screen(), c.screenStart);
        }
    }
}

TEST(StartUp, ReadErrorGoesToStandardErrorWithCodeOne) {
    test::FakePlatform platform;
    platform.SetFileReadError("font.dat", "Input/output error");
    Program program(platform);
    // A font that exists but cannot be read is a failure with code 1 and leaves the console empty,
    // whereas a missing or short font is explained on the console and returns 0.
    EXPECT_EQ(RunProgram(program), 1);
    ASSERT_EQ(platform.errors.size(), 1u);
    EXPECT_NE(platform.errors[0].find("font.dat"), std::string::npos);
    EXPECT_NE(platform.errors[0].find("Input/output error"), std::string::npos);
    EXPECT_EQ(platform.Screen(), "");
}

TEST(StartUp, MemoryTestsAroundTheGlyphBuffer) {
    // With no block granted the glyph buffer itself fails; with one it is obtained and the next
    // memory test fails. The user sees the same message both times, so glyphFont is what tells the
    // cases apart.
    for (int grants : {0, 1}) {
        SCOPED_TRACE(grants);
        test::FakePlatform platform;
        platform.SetFile("font.dat", std::vector<std::uint8_t>(64000, 1));
        platform.SetBlockGrants(grants);
        Program program(platform);
        EXPECT_EQ(RunProgram(program), 0);
        EXPECT_EQ(platform.Screen(), "KIVO v1.0\n\nNot enough heap memory available. You need at least 153 K.");
        // the second test comes after the glyph buffer was obtained
        EXPECT_EQ(static_cast<bool>(program.glyphFont), grants == 1);
    }
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

TEST(Transcript, EscInTheAnimationSaysFarewellAtTheTop) {
    test::FakePlatform platform;
    platform.SetFile("font.dat", std::vector<std::uint8_t>(64000, 7));
    // Three Enters answer the dialogs, x ends the key wait and the last key is ESC. The input is
    // not set to end here, so ESC has to finish the program.
    platform.Type("531\r\r\rx\x1b");
    Program program(platform);
    EXPECT_EQ(RunProgram(program), 0);
    EXPECT_EQ(platform.Screen(),
              "KIVO v1.0\n\nThank's for using KIVO.\nHope you found some nice patterns!\n\nGood luck...");
    EXPECT_EQ(platform.enterCount, 1);
    EXPECT_EQ(platform.leaveCount, 1);
    EXPECT_FALSE(program.frameBuffer);
    EXPECT_FALSE(program.glyphFont);  // released just before the end
}

TEST(Transcript, SpaceInTheAnimationShowsTheHelpAgainWithAllBallsVisible) {
    test::FakePlatform platform;
    platform.SetFile("font.dat", std::vector<std::uint8_t>(64000, 7));
    // start, hide ball 3 in the first frame, SPACE in the second
    platform.Type("531\r\r\rx3 ");
    platform.inputEnds = true;
    Program program(platform);
    EXPECT_EQ(RunProgram(program), 0);
    // Ball 3 was switched off during the animation, so the full set of digits shows that the way
    // back to the prompt makes the balls visible again. The input's end then counts as an empty
    // line and brings the farewell.
    EXPECT_EQ(program.sim.visibleBalls, "0123456789");
    EXPECT_EQ(platform.Screen(), kHelpThenFarewell);
    EXPECT_EQ(platform.leaveCount, 1);
}

}  // namespace
}  // namespace kivo
