// The shareable start: the address read, and each answer given only to its
// own question.
#include <gtest/gtest.h>

#include "hosts/web/start_link.hpp"

namespace kivo {
namespace {

TEST(StartLink, TheAddressNamesThePatternAndTheAnswers) {
    struct Case {
        const char* hash;
        const char* query;
        const char* pattern;
        std::optional<Cp437Text> balls, left;
    };
    const Case cases[] = {
        {"#531", "", "531", std::nullopt, std::nullopt},
        {"", "?pattern=531&balls=3&left=2", "531", "3", "2"},
        {"#97531", "?balls=4", "97531", "4", std::nullopt},
        {"#3", "?pattern=441", "441", std::nullopt, std::nullopt},   // the query wins
        {"#5+3", "", "5+3", std::nullopt, std::nullopt},              // + is a throw, no blank
        {"#%2B5%21", "", "+5!", std::nullopt, std::nullopt},
        {"#3%C3%A5", "", "3\x86", std::nullopt, std::nullopt},        // UTF-8 a-ring as CP437
        {"#3%E2%82%AC4", "", "34", std::nullopt, std::nullopt},        // no CP437 byte: dropped
        {"#3%0D4%zz", "", "34%zz", std::nullopt, std::nullopt},         // no control codes; a bare % stays
        {"", "?balls=&left=", "", "", ""},
        {"", "", "", std::nullopt, std::nullopt},
        {"#", "?x=1&pattern", "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const StartLink link = ParseStartLink(c.hash, c.query);
        EXPECT_EQ(link.pattern, c.pattern) << c.hash << c.query;
        EXPECT_EQ(link.balls, c.balls) << c.hash << c.query;
        EXPECT_EQ(link.left, c.left) << c.hash << c.query;
    }
    EXPECT_EQ(ParseStartLink("#" + std::string(200, '3'), "").pattern.size(), 126u);
}

TEST(StartLink, EachAnswerGoesToItsOwnQuestion) {
    StartScript script(StartLink{"531", std::nullopt, Cp437Text("1")});
    EXPECT_TRUE(script.Active());
    EXPECT_EQ(script.LineFor("KIVO-Siteswap :"), Cp437Text("531"));
    EXPECT_EQ(script.LineFor("Number of balls (3) :"), Cp437Text(""));  // the proposal
    EXPECT_EQ(script.LineFor("Balls in left hand (2) :"), Cp437Text("1"));
    EXPECT_EQ(script.KeyFor("Press any key to display the pattern..."), std::optional<std::uint8_t>(13));
    EXPECT_FALSE(script.Active());
    EXPECT_EQ(script.LineFor("KIVO-Siteswap :"), std::nullopt);  // the next prompt is the user's
}

TEST(StartLink, ARefusedAnswerEndsTheScriptAtTheQuestionAskedAgain) {
    // the ball count refused: the question comes again, the user answers it
    StartScript balls(StartLink{"531", Cp437Text("99"), Cp437Text("1")});
    EXPECT_EQ(balls.LineFor("KIVO-Siteswap :"), Cp437Text("531"));
    EXPECT_EQ(balls.LineFor("Number of balls (3) :"), Cp437Text("99"));
    EXPECT_EQ(balls.LineFor("Number of balls (3) :"), std::nullopt);
    EXPECT_FALSE(balls.Active());
    // a refused pattern: its key wait is the user's
    StartScript pattern(StartLink{"53x", std::nullopt, std::nullopt});
    EXPECT_EQ(pattern.LineFor("KIVO-Siteswap :"), Cp437Text("53x"));
    EXPECT_EQ(pattern.KeyFor("Press any key to enter a new pattern..."), std::nullopt);
    EXPECT_FALSE(pattern.Active());
    // no pattern, no script
    EXPECT_FALSE(StartScript(StartLink{}).Active());
    EXPECT_FALSE(StartScript().Active());
}

}  // namespace
}  // namespace kivo
