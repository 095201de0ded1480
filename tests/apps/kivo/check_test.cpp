// kivo --check: the printed report and its exit code.
#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <string>

#include "apps/kivo/check_command.hpp"
#include "support/landing_bits.hpp"

namespace kivo {
namespace {

TEST(CheckCommand, ReportsAndExitCodes) {
    const struct {
        const char* pattern;
        int code;
        const char* report;
    } cases[] = {
        {"531", kCheckValid,
         "Pattern : 531\n"
         "Number of balls : 3\n"
         "Balls in left hand : 2\n"
         "Balls in right hand : 1\n"
         "Beats in one period : 3\n"
         "Valid: the throws of one period land in distinct beats.\n"
         "State : 111\n"
         "Ground state: it starts from the ground state 111, the cascade's of 3 balls.\n"
         "Prime: it passes no state twice.\n"},
        {"543", kCheckInvalid,
         "Pattern : 543\n"
         "Number of balls : 4\n"
         "Balls in left hand : 2\n"
         "Balls in right hand : 2\n"
         "Beats in one period : 3\n"
         "Not valid: throws at beats 1 and 2 both land at beat 6.\n"},
        {"3.", kCheckInvalid,
         "Pattern : 3.\n"
         "Number of balls : 3\n"
         "Balls in left hand : 3\n"
         "Balls in right hand : 0\n"
         "Beats in one period : 2\n"
         "Assumed: . is a beat without a throw, as 0 is.\n"
         "Not valid: the throw at beat 1 lands at beat 4, a beat without a throw.\n"},
        // typed in lower case, as at the prompt
        {"!3t3s", kCheckValid,
         "Pattern : !3T3S\n"
         "Number of balls : 3\n"
         "Balls in left hand : 2\n"
         "Balls in right hand : 1\n"
         "Beats in one period : 2\n"
         "Assumed: !, M, O and T change where a ball flies, not when it lands.\n"
         "Assumed: S changes which hand throws, not when; which hand catches is not judged.\n"
         "Valid: the throws of one period land in distinct beats.\n"
         "State : 111\n"
         "Ground state: it starts from the ground state 111, the cascade's of 3 balls.\n"
         "Not prime: it passes the state 111 twice, before throws 1 and 2.\n"},
        {"3+3", kCheckValid,
         "Pattern : 3+3\n"
         "Number of balls : 3\n"
         "Balls in left hand : 2\n"
         "Balls in right hand : 1\n"
         "Beats in one period : 2\n"
         "Cannot judge: + moves the next throw into the same beat.\n"
         "Not judged: whether the throws land in distinct beats is not known.\n"},
        {"5x1", kCheckRefused, "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.\n"},
        {"S.", kCheckRefused, "A pattern has to contain at least ONE number.\n"},
        {"", kCheckRefused, "A pattern has to contain at least ONE number.\n"},
        // what typing would leave out is not dropped from the pattern judged:
        // "5\t3" is not 53, nor "3\u20ac3" 33, nor "5\x1b[A1" (an arrow's keys) 51
        {"5\t3", kCheckRefused, "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.\n"},
        {"3\xe2\x82\xac" "3", kCheckRefused, "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.\n"},
        {"5\x1b[A1", kCheckRefused, "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.\n"},
        {"531\x01", kCheckRefused, "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.\n"},
        // a byte that is no UTF-8 is its CP437 character, as typed, and refused for it
        {"\xff" "5", kCheckRefused, "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(RunCheck(c.pattern, out), c.code) << c.pattern;
        EXPECT_EQ(out, c.report) << c.pattern;
    }
}

// The value after "WORDS : " on the report's line that begins with them.
std::string After(const std::string& report, const std::string& words) {
    const std::size_t at = report.find("\n" + words + " : ");
    if (at == std::string::npos) return "(no line " + words + ")";
    const std::size_t from = at + words.size() + 4;
    return report.substr(from, report.find('\n', from) - from);
}

TEST(CheckCommand, StateLinesOfValidPatterns) {
    const struct {
        const char* pattern;
        const char* state;
        const char* groundLine;  // the start of the line
        const char* primeLine;
    } cases[] = {
        {"51", "1101", "Excited state: no rotation of it starts from the ground state 111.",
         "Prime: it passes no state twice."},
        {"414", "1101", "Excited state: it does not start from the ground state 111; its rotation 441 does.",
         "Prime: "},
        {"441", "111", "Ground state: ", "Prime: "},
        {"4413", "111", "Ground state: ", "Not prime: it passes the state 111 twice, before throws 1 and 4."},
        {"6316131", "111", "Ground state: ", "Prime: "},
        {"450", "1101", "Excited state: no rotation", "Prime: "},
        {"S4.", "101", "Excited state: no rotation of it starts from the ground state 11.", "Prime: "},
        {"0", "0", "Ground state: it starts from the ground state 0, the cascade's of 0 balls.", "Prime: "},
        {"97531", "11111", "Ground state: ", "Prime: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string out;
        ASSERT_EQ(RunCheck(c.pattern, out), kCheckValid);
        EXPECT_EQ(After(out, "State"), c.state);
        EXPECT_NE(out.find("\n" + std::string(c.groundLine)), std::string::npos) << out;
        EXPECT_NE(out.find("\n" + std::string(c.primeLine)), std::string::npos) << out;
        if (std::string(c.groundLine).rfind("Excited", 0) != 0) {
            EXPECT_EQ(out.find("From the ground state"), std::string::npos) << out;
            continue;
        }
        // the throws in and out walk from the cascade's state to the pattern's and back
        const LandingBits state = BitsOf(c.state);
        const LandingBits ground = GroundBits(std::popcount(state));
        const std::string into = After(out, "From the ground state into it");
        const std::string back = After(out, "From it back to the ground state");
        EXPECT_EQ(WalkBits(ground, into), state) << into;
        EXPECT_EQ(WalkBits(state, back), ground) << back;
    }
    // 51: one throw of 4 into it and a 2 back out
    std::string out;
    RunCheck("51", out);
    EXPECT_EQ(After(out, "From the ground state into it"), "4");
    EXPECT_EQ(After(out, "From it back to the ground state"), "2");
    // no state lines where the beats are not judged or do not work out
    for (const char* unjudged : {"3+3", "543"}) {
        out.clear();
        RunCheck(unjudged, out);
        EXPECT_EQ(out.find("State :"), std::string::npos) << unjudged;
    }
}

TEST(CheckCommand, APatternLongerThanThePromptIsRefusedNotCut) {
    // 126 characters are what the prompt takes, and are judged whole
    std::string out;
    EXPECT_EQ(RunCheck(std::string(126, '3'), out), kCheckValid);
    EXPECT_NE(out.find("Beats in one period : 126\n"), std::string::npos) << out;
    // 126 ones and a 9 is no siteswap (the throws add up to 135 in 127 beats):
    // cut to its first 126 it would be judged valid
    out.clear();
    EXPECT_EQ(RunCheck(std::string(126, '1') + "9", out), kCheckRefused);
    EXPECT_EQ(out, "kivo: --check: PATTERN has 127 characters, more than the 126 the prompt takes\n");
    // characters, not bytes: 126 of them in two bytes each are whole
    out.clear();
    std::string wide;
    for (int i = 0; i < 126; ++i) wide += "\xc3\xa5";  // U+00E5, CP437 134
    EXPECT_EQ(RunCheck(wide, out), kCheckRefused);
    EXPECT_EQ(out, "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.\n");
}

}  // namespace
}  // namespace kivo
