// The program in-process with the jugglers' notation chosen: the prompt stays,
// the dialogs' lines show what the notation fixes, refusals say why, and the
// ticker shows the pattern as typed, in lower case, the beat played lowered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/menu.hpp"
#include "support/fake_platform.hpp"

namespace kivo {
namespace {

// The console after the typed keys, the input ending after them.
std::string ScreenAfter(const std::string& keys, test::FakePlatform& platform) {
    platform.SetFile("font.dat", std::vector<std::uint8_t>(64000, 7));
    platform.Type(keys);
    platform.inputEnds = true;
    Program program(platform);
    program.notation = Notation::Standard;
    EXPECT_EQ(RunProgram(program), 0);
    const std::string screen = platform.Screen();
    // below the help screen, from the prompt on (the farewell after ESC has no prompt)
    const std::size_t prompt = screen.find("KIVO-Siteswap : ");
    return prompt == std::string::npos ? screen : screen.substr(prompt);
}

TEST(NotationTranscript, TheDialogsLinesShowTheBallsTheNotationFixes) {
    test::FakePlatform platform;
    EXPECT_EQ(ScreenAfter("(4,2X)*\r", platform),
              "KIVO-Siteswap : (4,2X)*\n"
              "\n"
              "Number of balls : 3\n"
              "Balls in left hand : 1\n"
              "Balls in right hand : 2\n"
              "\n"
              "Press any key to display the pattern...");
}

TEST(NotationTranscript, TheHelpScreenShowsTheNotationBesideTheKeys) {
    test::FakePlatform platform;
    ScreenAfter("", platform);
    const std::string screen = platform.Screen();
    const std::string help = screen.substr(0, screen.find("KIVO-Siteswap :"));
    EXPECT_EQ(help,
              "KIVO v1.0\n"
              "\n"
              "Keys during simulation             Jugglers' notation\n"
              "----------------------             ------------------\n"
              "[S]   Toggle sound                 0-9   Throw weight 0-9\n"
              "[L]   Toggle center line           a-z   Throw weight 10-35\n"
              "[Q]   Scale down on X              (4,4) Both hands at once\n"
              "[Z]   Scale up on X                x     Crossing throw in a pair\n"
              "[M]   Quickly pass ball            *     Again, hands swapped\n"
              "[P]   Toggle dots/balls            [32]  Balls thrown together\n"
              "[+]   Increase animation speed     <a|b> Two jugglers' throws\n"
              "[-]   Decrease animation speed     p     A pass to the other one\n"
              "[1-9] Toggle ball\n"
              "[SPC] Return to this screen\n"
              "[ESC] Quit the program\n"
              "\n");
}

TEST(NotationTranscript, AnInvalidPatternIsRefusedWithItsFirstClash) {
    test::FakePlatform platform;
    EXPECT_EQ(ScreenAfter("543\r", platform),
              "KIVO-Siteswap : 543\n"
              "\n"
              "Not valid: at beat 6 the right hand catches 3 balls and throws 1.\n"
              "They were thrown at beats 1, 2 and 3.\n"
              "\n"
              "Press any key to enter a new pattern...");
}

TEST(NotationTranscript, ALongRefusalIsBrokenAtABlankNotInsideItsCharacterNumber) {
    test::FakePlatform platform;
    EXPECT_EQ(ScreenAfter("(4,2X)*(4,4)\r", platform),
              "KIVO-Siteswap : (4,2X)*(4,4)\n"
              "\n"
              "* repeats the pairs before it with the hands swapped; it comes last\n"
              "(character 8).\n"
              "\n"
              "Press any key to enter a new pattern...");
}

TEST(NotationTranscript, TheTickerLowersEachBeatOfThePatternAsTyped) {
    test::FakePlatform platform;
    // Enter starts the display; keys that do nothing keep it going for 330 frames
    ScreenAfter("B9 7531\r\r" + std::string(330, 'Z') + "\x1b", platform);
    ASSERT_GE(platform.tickers.size(), 330u);
    for (const auto& shown : platform.tickers) EXPECT_EQ(shown.text, "b9 7531");
    // six balls: a beat every 50 frames, the first at frame 50 (index 49); before
    // it the last throw counts as played; the blank is no beat
    const std::vector<std::pair<std::size_t, int>> lowered = {{0, 6}, {48, 6}, {49, 0}, {99, 1}, {149, 3}, {299, 6}};
    for (const auto& [frame, at] : lowered) EXPECT_EQ(platform.tickers[frame].highlighted, at) << "frame " << frame + 1;
}

}  // namespace
}  // namespace kivo
