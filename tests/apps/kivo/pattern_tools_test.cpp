// kivo --transition: what it prints and what it refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/kivo/transition_command.hpp"
#include "pattern/named_patterns.hpp"
#include "support/landing_bits.hpp"
#include "support/text_lines.hpp"
#include "pattern/siteswap_check.hpp"

namespace kivo {
namespace {

// Checks RunTransition both ways: the text for pairs it accepts and the messages for pairs it
// turns away. For an accepted pair, the throws are cut out of the printed lines and walked with
// the landing-bit helpers, so a wrong throw shows even where the wording is right. The same throws
// are then joined and put through CheckSiteswap. The second test takes the refusals and then a
// joined pattern past the length limit, where asking for the joined line alone changes the result
// code.
TEST(TransitionCommand, ThereAndBackAndTheJoinedPattern) {
    // Both patterns of a pair need the same ball count, which is the average of their throws: 441
    // gives 9 / 3 = 3 and 55050 gives 15 / 5 = 3. As 31 gives 4 / 2 = 2, "4." cannot count as a
    // plain 4.
    const struct {
        const char* from;
        const char* to;
    } cases[] = {{"3", "51"}, {"51", "3"}, {"3", "423"}, {"441", "55050"}, {"4", "53"}, {"!5M1", "7131"}, {"4.", "31"},
                 {"53", "71"}, {"0", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        std::string out, err;
        ASSERT_EQ(RunTransition(c.from, c.to, false, out, err), kTransitionDone) << err;
        EXPECT_EQ(err, "");
        const std::vector<std::string> lines = TextLines(out);
        // Stops the test on a missing line, since lines[0] to lines[2] are indexed below.
        ASSERT_EQ(lines.size(), 3u) << out;
        const std::vector<int> from = DigitThrows(c.from);
        const std::vector<int> to = DigitThrows(c.to);
        const std::string fromText = DigitText(from), toText = DigitText(to);
        const std::string thereWords = "From " + fromText + " to " + toText + " : ";
        const std::string backWords = "From " + toText + " to " + fromText + " : ";
        // rfind from position 0 matches only at the start of the line. These are assertions
        // because substr would otherwise cut the wrong text, or throw if the line is shorter than
        // the words.
        ASSERT_EQ(lines[0].rfind(thereWords, 0), 0u) << lines[0];
        ASSERT_EQ(lines[1].rfind(backWords, 0), 0u) << lines[1];
        std::string there = lines[0].substr(thereWords.size());
        std::string back = lines[1].substr(backWords.size());
        // no throws needed: the line says why
        if (there.rfind("none needed, both start from ", 0) == 0) there.clear();
        if (back.rfind("none needed, both start from ", 0) == 0) back.clear();
        const LandingBits a = BitsBeforeFirst(from), b = BitsBeforeFirst(to);
        EXPECT_EQ(WalkBits(a, there), b) << there;
        EXPECT_EQ(WalkBits(b, back), a) << back;
        // Each throw is one character, so the length counts the throws; a way that arrives but
        // takes a detour fails here.
        EXPECT_EQ(static_cast<int>(there.size()), FewestThrows(a, b));
        EXPECT_EQ(static_cast<int>(back.size()), FewestThrows(b, a));
        // the joined pattern: FROM twice, there, TO twice, back; a siteswap of the same balls
        const std::string joined = fromText + fromText + there + toText + toText + back;
        EXPECT_EQ(lines[2], "Joined : " + joined);
        const SiteswapCheck check = CheckSiteswap(joined);
        EXPECT_EQ(check.verdict, SiteswapVerdict::Valid);
        EXPECT_FALSE(check.warning);
        int sum = 0;
        for (const int height : from) sum += height;
        EXPECT_EQ(check.ballCount, sum / static_cast<int>(from.size()));
        std::string only, none;
        EXPECT_EQ(RunTransition(c.from, c.to, true, only, none), kTransitionDone);
        EXPECT_EQ(only, joined + "\n");
    }
    std::string out, err;
    RunTransition("3", "51", false, out, err);
    // From the ground state 111, a 4 leaves 11 and lands one beat past a gap, giving 1101, where
    // 51 starts; a 2 fills the gap and gives 111 again. The joined throws add up to 24 over 8
    // beats: 3 balls.
    EXPECT_EQ(out, "From 3 to 51 : 4\nFrom 51 to 3 : 2\nJoined : 33451512\n");
    out.clear();
    RunTransition("3", "441", false, out, err);
    EXPECT_EQ(out, "From 3 to 441 : none needed, both start from the ground state 111\n"
                   "From 441 to 3 : none needed, both start from the ground state 111\nJoined : 33441441\n");
}

TEST(TransitionCommand, RefusalsAndAJoinedPatternTooLong) {
    const struct {
        const char* from;
        const char* to;
        const char* err;
    } cases[] = {
        {"3+3", "51", "kivo: --transition: FROM 3+3 has +, which moves a throw into another's beat: its states are not known\n"},
        {"3", "543", "kivo: --transition: TO 543 is not a valid siteswap (kivo --check 543 says where)\n"},
        {"3", "4", "kivo: --transition: 3 has 3 balls and 4 has 4 balls: a transition keeps the number of balls\n"},
        {"20", "2", "kivo: --transition: 20 has 1 ball and 2 has 2 balls: a transition keeps the number of balls\n"},
        {"5x1", "3", "kivo: --transition: FROM '5x1': Patterns may only contain characters 0-9, !, M, O, S, T, . and +.\n"},
        {"3", "S.", "kivo: --transition: TO 'S.': A pattern has to contain at least ONE number.\n"},
        {"3", "52", "kivo: --transition: TO 52 is not a valid siteswap (kivo --check 52 says where)\n"},
    };
    // 543 has a whole average of 4, but its throws all land on one beat (0+5, 1+4, 2+3); 52
    // already fails on its average of 3.5.
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(RunTransition(c.from, c.to, false, out, err), kTransitionRefused) << c.err;
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(out, "");
    }
    // 2 x 41 + 2 x 22 throws and the two between: 128, more than the prompt's 126
    const std::string from(41, '3');
    // Repeating a pattern does not change the state it starts from, so the links stay one throw
    // each, as between 3 and 51.
    std::string to;
    for (int i = 0; i < 11; ++i) to += "51";
    std::string out, err;
    // Too great a length is no failure of the full report: both links are still printed, and only
    // the third line says there is no joined pattern.
    EXPECT_EQ(RunTransition(from, to, false, out, err), kTransitionDone);
    EXPECT_EQ(TextLines(out).size(), 3u);
    EXPECT_NE(out.find("\nJoined : none, the joined pattern has "), std::string::npos) << out;
    std::string only, trouble;
    // With the joined pattern alone asked for, out has nothing to hold, so the result code differs
    // and the links go to err.
    EXPECT_EQ(RunTransition(from, to, true, only, trouble), kTransitionTooLong);
    EXPECT_EQ(only, "");
    EXPECT_EQ(trouble.rfind("kivo: --transition: the joined pattern has ", 0), 0u) << trouble;
    EXPECT_NE(trouble.find("\nFrom "), std::string::npos) << trouble;  // the parts, to juggle in turn
}

}  // namespace
}  // namespace kivo
