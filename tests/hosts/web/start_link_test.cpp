// The shareable start: the address read, and a run started from it showing
// what the same answers typed show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/menu.hpp"
#include "hosts/web/start_link.hpp"
#include "support/fake_platform.hpp"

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
        {"", "?pattern=531&balls=3&pattern=441&balls=4&left=1&left=2", "531", "3", "1"},  // the first of each
    };
    for (const Case& c : cases) {
        const StartLink link = ParseStartLink(c.hash, c.query);
        EXPECT_EQ(link.pattern, c.pattern) << c.hash << c.query;
        EXPECT_EQ(link.balls, c.balls) << c.hash << c.query;
        EXPECT_EQ(link.left, c.left) << c.hash << c.query;
    }
    // the notation too: the first, whatever follows
    EXPECT_EQ(ParseStartLink("", "?notation=standard&notation=kivo").notation, Notation::Standard);
    EXPECT_EQ(ParseStartLink("", "?notation=kivo&notation=standard").notation, Notation::Own);
    EXPECT_EQ(ParseStartLink("", "?notation=what&notation=standard").notation, Notation::Own);
    EXPECT_EQ(ParseStartLink("#" + std::string(126, '3'), "").pattern.size(), 126u);
    EXPECT_EQ(ParseStartLink("#" + std::string(126, '3'), "").refusal, "");
}

// A pattern longer than the prompt takes is refused, never cut: cut, a
// notation link would lose its "*" and be another pattern.
TEST(StartLink, APatternTooLongStartsNothing) {
    const struct {
        std::string hash, query;
        std::size_t characters;
    } cases[] = {
        {"#" + std::string(127, '3'), "", 127},
        {"", "?notation=standard&pattern=" + std::string(50, '(') + "%2C" + std::string(76, ')') + "*&balls=3", 128},
        {"#3", "?pattern=" + std::string(200, '5') + "&left=1", 200},
    };
    for (const auto& c : cases) {
        const StartLink link = ParseStartLink(c.hash, c.query);
        EXPECT_EQ(link.pattern, "") << c.query;
        EXPECT_FALSE(link.balls || link.left) << c.query;
        EXPECT_EQ(link.refusal, "kivo: the link's pattern has " + std::to_string(c.characters) +
                                    " characters, more than the 126 the prompt takes");
        const ScriptedLines lines = StartLines(link);
        EXPECT_FALSE(lines.pattern || lines.balls || lines.left || lines.start);
    }
    // escaped, a character counts once: 126 a-rings are 126 characters
    std::string rings = "#";
    for (int i = 0; i < 126; ++i) rings += "%C3%A5";
    EXPECT_EQ(ParseStartLink(rings, "").pattern.size(), 126u);
    EXPECT_EQ(ParseStartLink(rings + "%C3%A5", "").refusal.empty(), false);
}

// The screen, the exit code and the graphics-mode entries of a run of the
// program with these keys typed, answered by the link first when one is given.
struct Outcome {
    std::string screen;
    int exitCode;
    int enterCount;
};

Outcome RunWith(const std::string& typed, const StartLink* link) {
    test::FakePlatform fake;
    fake.SetFile("font.dat", std::vector<std::uint8_t>(64000, 7));
    fake.Type(typed);
    fake.inputEnds = true;
    ScriptedAnswers scripted(fake, link ? StartLines(*link) : ScriptedLines{});
    Program program(scripted);
    const int code = RunProgram(program);
    return Outcome{fake.Screen(), code, fake.enterCount};
}

TEST(StartLink, ALinkShowsTheScreenOfItsAnswersTyped) {
    struct Case {
        StartLink link;
        const char* thenTyped;  // what the user types after the link's answers
        const char* allTyped;   // the same run typed from the start
    };
    const Case cases[] = {
        // a dialog without a value keeps its proposal; the display starts at once
        {{"531", std::nullopt, Cp437Text("1")}, "", "531\r\r1\r\r"},
        {{"3", std::nullopt, std::nullopt}, " \r", "3\r\r\r\r \r"},  // the next prompt is the user's
        // a refused ball count is asked again: the user answers it, the rest and the key
        {{"531", Cp437Text("99"), Cp437Text("1")}, "3\r\rq", "531\r99\r3\r\rq"},
        // a refused pattern: its key wait and the prompt after it are the user's
        {{"53x", std::nullopt, std::nullopt}, "k\r", "53x\rk\r"},
        // the warning that the pattern does not look right waits for the user's key
        {{"531", Cp437Text("4"), std::nullopt}, "\r", "531\r4\r\r\r"},
        {{"531", Cp437Text("5"), Cp437Text("3")}, "x", "531\r5\r3\rx"},
        // no pattern, no answers
        {{"", Cp437Text("3"), Cp437Text("1")}, "\r", "\r"},
    };
    for (const Case& c : cases) {
        const Outcome linked = RunWith(c.thenTyped, &c.link);
        const Outcome typed = RunWith(c.allTyped, nullptr);
        EXPECT_EQ(linked.screen, typed.screen) << c.allTyped;
        EXPECT_EQ(linked.exitCode, typed.exitCode) << c.allTyped;
        EXPECT_EQ(linked.enterCount, typed.enterCount) << c.allTyped;
    }
}

TEST(StartLink, TheWarningIsSeenBeforeTheDisplayStarts) {
    // nothing typed: a link that brings the warning stops at the key wait
    const StartLink link{"531", Cp437Text("4"), std::nullopt};
    const Outcome run = RunWith("", &link);
    EXPECT_EQ(run.enterCount, 0);
    EXPECT_NE(run.screen.find("This pattern does not look right"), std::string::npos);
    const StartLink plain{"531", std::nullopt, std::nullopt};
    EXPECT_EQ(RunWith("", &plain).enterCount, 1);
}

// What a link shows, as the keys typed one a frame from the first that bring
// the animation there from its start (two pictures a step, no delay).
TEST(StartLink, WhatTheLinkShowsIsTheKeysThatBringItThere) {
    const auto keys = [](const char* query) {
        const std::vector<std::uint8_t> codes = ParseStartLink("#531", query).keys;
        return std::string(codes.begin(), codes.end());
    };
    EXPECT_EQ(keys(""), "");
    EXPECT_EQ(keys("?speed=2&delay=0&zoom=0"), "");  // the start's own
    EXPECT_EQ(keys("?speed=4"), "++");
    EXPECT_EQ(keys("?speed=1"), "-");
    // a delay is reached through one picture a step, then the pictures raised
    EXPECT_EQ(keys("?delay=30"), "----+");  // and back to two pictures a step
    EXPECT_EQ(keys("?speed=3&delay=20"), "---++");
    EXPECT_EQ(keys("?zoom=3&style=dots&line=off&sound=off&hide=931"), "WWWPLS139");
    EXPECT_EQ(keys("?zoom=-2"), "QQ");
    // out of range or not a number: that one as the animation starts
    EXPECT_EQ(keys("?speed=5&delay=110&zoom=x&style=huge&hide=0a"), "");
    // the first of a name given twice
    EXPECT_EQ(keys("?zoom=1&zoom=4"), "W");
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

// figure= asks for the hands or the juggler (which brings the hands); any
// other value, or none, for neither; a name given twice is read the first time.
TEST(StartLinkFigure, HandsOrJuggler) {
    struct Case {
        std::string query;
        bool hands, juggler;
    };
    for (const Case& c : std::vector<Case>{{"?pattern=531", false, false},
                                           {"?pattern=531&figure=hands", true, false},
                                           {"?figure=juggler&pattern=531", true, true},
                                           {"?pattern=531&figure=arms", false, false},
                                           {"?pattern=531&figure=", false, false},
                                           {"?figure=hands&figure=juggler", true, false},
                                           {"?figure=none&figure=juggler", false, false}}) {
        const StartLink link = ParseStartLink("", c.query);
        EXPECT_EQ(link.hands, c.hands) << c.query;
        EXPECT_EQ(link.juggler, c.juggler) << c.query;
    }
    // it answers no question: the pattern's answers are as without it
    const ScriptedLines lines = StartLines(ParseStartLink("", "?pattern=423&balls=3&figure=juggler"));
    EXPECT_EQ(lines.pattern, Cp437Text("423"));
    EXPECT_EQ(lines.balls, std::optional<Cp437Text>("3"));
}

}  // namespace
}  // namespace kivo
