// Answers from the command line: a scripted run shows exactly the screen of
// the same answers typed, a refused answer leaves the rest to the user, and
// the script is for the first pattern only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/kivo/scripted_answers.hpp"
#include "frontend/menu.hpp"
#include "support/fake_platform.hpp"

namespace kivo {
namespace {

struct Outcome {
    int exitCode;
    std::string screen;
    int enterCount;
    std::size_t keysLeft;
    std::vector<Cp437Text> remembered;
};

Outcome RunProgramWith(const std::string& typed, const ScriptedLines* lines) {
    test::FakePlatform fake;
    fake.SetFile("font.dat", std::vector<std::uint8_t>(64000, 7));
    fake.Type(typed);
    fake.inputEnds = true;
    Outcome run{};
    int code = 0;
    if (lines) {
        ScriptedAnswers scripted(fake, *lines);
        scripted.onAnswer = [&](Question question, const Cp437Text& line) {
            if (question == Question::Pattern) run.remembered.push_back(line);
        };
        Program program(scripted);
        code = RunProgram(program);
    } else {
        Program program(fake);
        code = RunProgram(program);
    }
    run.exitCode = code;
    run.screen = fake.Screen();
    run.enterCount = fake.enterCount;
    run.keysLeft = fake.KeysLeft();
    return run;
}

void ExpectSameAsTyped(const ScriptedLines& lines, const std::string& thenTyped, const std::string& allTyped) {
    const Outcome scripted = RunProgramWith(thenTyped, &lines);
    const Outcome typed = RunProgramWith(allTyped, nullptr);
    EXPECT_EQ(scripted.screen, typed.screen) << allTyped;
    EXPECT_EQ(scripted.exitCode, typed.exitCode) << allTyped;
    EXPECT_EQ(scripted.enterCount, typed.enterCount) << allTyped;
}

TEST(ScriptedAnswers, ShowTheScreenOfTheSameAnswersTyped) {
    // the pattern alone: the dialogs and the key wait are the user's
    ExpectSameAsTyped({"531", {}, {}, false}, "\r\r", "531\r\r\r");
    // everything given: the animation starts (and the input's end quits it)
    ExpectSameAsTyped({"531", "3", "1", true}, "", "531\r3\r1\r\r");
    // answers that bring the warning: the key that starts the display is the user's
    ExpectSameAsTyped({"531", "5", "3", true}, "x", "531\r5\r3\rx");
    // only the left hand given: the ball count is typed
    ExpectSameAsTyped({"441", {}, "0", false}, "4\rx", "441\r4\r0\rx");
    // a refused ball count: its message, then the user answers both dialogs
    ExpectSameAsTyped({"531", "x", "1", true}, "4\r\rq", "531\rx\r4\r\rq");
    ExpectSameAsTyped({"531", "21", {}, false}, "\r\rq", "531\r21\r\r\rq");
    // a refused left hand: the user answers it, and waits for the key himself
    ExpectSameAsTyped({"531", "3", "9", true}, "1\rq", "531\r3\r9\r1\rq");
    // a refused pattern: the message, the key wait, then the prompt as usual
    ExpectSameAsTyped({"5x1", "3", "1", true}, "k441\r\r\rq", "5x1\rk441\r\r\rq");
    // an empty pattern ends the program as an empty line does
    ExpectSameAsTyped({"", {}, {}, false}, "", "\r");
}

TEST(ScriptedAnswers, StartTakesTheProposalsAndIsEnterAtTheKeyWait) {
    // the blank typed reaches the animation: SPACE, back to the prompt
    ExpectSameAsTyped({"3", {}, {}, true}, " ", "3\r\r\r\r ");
    ExpectSameAsTyped({"531", {}, "0", true}, " ", "531\r\r0\r\r ");
    const ScriptedLines startLines{"3", {}, {}, true};
    const Outcome run = RunProgramWith(" ", &startLines);
    EXPECT_EQ(run.enterCount, 1);
    EXPECT_EQ(run.keysLeft, 0u);
}

TEST(ScriptedAnswers, ThePatternIsRememberedAsTyped) {
    ScriptedLines lines{"531", {}, {}, false};
    EXPECT_EQ(RunProgramWith("\r\r\r", &lines).remembered, std::vector<Cp437Text>{"531"});
    lines.pattern = "";
    EXPECT_TRUE(RunProgramWith("", &lines).remembered.empty());
}

TEST(ScriptedAnswers, TypedLineIsWhatTypingGives) {
    EXPECT_EQ(TypedLine("531"), "531");
    EXPECT_EQ(TypedLine("3\xc3\xa5"), "3\x86");           // å is CP437 134
    EXPECT_EQ(TypedLine("3\xe2\x82\xac" "3"), "33");       // the euro sign has no CP437 byte
    EXPECT_EQ(TypedLine("5\t3\n1\x1b[A"), "531");  // control keys and arrows are no characters
    EXPECT_EQ(TypedLine(std::string(200, '3')), std::string(126, '3'));
    EXPECT_EQ(TypedLine("\xff"), "\xff");                   // a byte that is no UTF-8 is a CP437 byte
}

}  // namespace
}  // namespace kivo
