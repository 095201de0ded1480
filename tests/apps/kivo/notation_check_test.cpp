// kivo with --notation standard: the option, the check's report and exit
// codes, and the examples that --help, the README and the man page give.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/kivo/check_command.hpp"
#include "tests/apps/kivo/parse_kivo_options.hpp"
#include "apps/kivo/kivo_options.hpp"
#include "apps/kivo/notation_check.hpp"

namespace kivo {
namespace {

// Drives kivo's option parser and its notation check in process and compares their messages letter
// by letter, so a message reworded in the program has to be reworded here. Parse only forwards to
// the shared test helper: false means the line was refused, with the reason in error. The check is
// called as a function, with its exit code as the return value and its report in a string. The
// last test feeds it the documented examples: Read loads a file, NotationExamples cuts out the
// patterns and RunNotationCheck judges them.
bool Parse(const std::vector<std::string>& args, KivoOptions& options, std::string& error) {
    return test::ParseWords(args, options, error);
}

TEST(NotationOption, ChoosesTheNotationAndRefusesTheDialogsAnswers) {
    KivoOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--notation", "standard", "(4,2x)*", "--start"}, options, error)) << error;
    EXPECT_EQ(options.notation, Notation::Standard);
    ASSERT_TRUE(Parse({"--notation=kivo", "531"}, options, error)) << error;
    EXPECT_EQ(options.notation, Notation::Own);
    ASSERT_TRUE(Parse({"531"}, options, error));
    EXPECT_EQ(options.notation, Notation::Own);

    EXPECT_FALSE(Parse({"--notation", "siteswap"}, options, error));
    EXPECT_EQ(error, "--notation: 'siteswap' is neither standard nor kivo");
    // PATTERN is there, so --balls has a pattern to go with; what is refused is its pairing with
    // the standard notation.
    EXPECT_FALSE(Parse({"--notation", "standard", "531", "--balls", "3"}, options, error));
    EXPECT_EQ(error, "--balls and --left answer dialogs that the jugglers' notation does not ask");
    EXPECT_FALSE(Parse({"--notation"}, options, error));
    EXPECT_EQ(error, "option '--notation' needs a value");
}

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(NotationCheck, ReportsAndExitCodes) {
    struct Case {
        std::string pattern;
        int code;
        std::string report;
    };
    // The throws' sum over the beats gives the balls: (4,2x)* stands for (4,2x)(2x,4), 12 over 4
    // beats, so 3. For 5 1 the entry throw 4 turns state 111 into 1101: the first 1 drops off,
    // leaving 11, and the 4 fills the fourth place; a 2 leads back the same way. In 543 three
    // balls meet at beat 6, as 1+5, 2+4 and 3+3 agree. The letter l is 21, as a is 10.
    const std::vector<Case> cases = {
        {"(4,2X)*", kCheckValid,
         "Pattern : (4,2x)*\nNumber of balls : 3\nBalls in left hand : 1\nBalls in right hand : 2\n"
         "Beats in one period : 4\nValid: at every beat each hand catches as many balls as it throws.\n"
         "State : (1,1)(0,1)\n"
         "Excited state: it does not start from the ground state (1,1)(1,0); its rotation (2x,4)(4,2x) does.\n"
         "From the ground state into it : (2x,4)\nFrom it back to the ground state : (2,4x)\n"
         "Prime: it passes no state twice.\n"},
        // one hand after the other, a ball a throw: the state lines of a siteswap
        {"5 1", kCheckValid,
         "Pattern : 5 1\nNumber of balls : 3\nBalls in left hand : 1\nBalls in right hand : 2\n"
         "Beats in one period : 2\nValid: at every beat each hand catches as many balls as it throws.\n"
         "State : 1101\nExcited state: no rotation of it starts from the ground state 111.\n"
         "From the ground state into it : 4\nFrom it back to the ground state : 2\nPrime: it passes no state twice.\n"},
        {"543", kCheckInvalid,
         "Pattern : 543\nBeats in one period : 3\n"
         "Not valid: at beat 6 the right hand catches 3 balls and throws 1.\nThey were thrown at beats 1, 2 and 3.\n"},
        {"5x1", kCheckRefused, "x marks a crossing throw in a pair (a,b); it is no throw (character 2).\n"},
        {"53\xc3\xa9", kCheckRefused, "Only throws 0-9 and a-z, x, p, ( , ) [ / ] < | >, * and blanks (character 3).\n"},
        {"l", kCheckRefused, "A pattern of 21 balls is more than the 20 that can be shown.\n"},
        {std::string(127, '3'), kCheckRefused,
         "kivo: --check: PATTERN has 127 characters, more than the 126 the prompt takes\n"},
        // characters are counted, not their UTF-8 bytes
        {Repeated("\xc3\xa9", 100), kCheckRefused,
         "Only throws 0-9 and a-z, x, p, ( , ) [ / ] < | >, * and blanks (character 1).\n"},
        {Repeated("\xc3\xa9", 127), kCheckRefused,
         "kivo: --check: PATTERN has 127 characters, more than the 126 the prompt takes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string report;
        EXPECT_EQ(RunNotationCheck(c.pattern, report), c.code);
        EXPECT_EQ(report, c.report);
    }
}

// A file that cannot be opened gives an empty string, not an error; the count of patterns in the
// last test then fails.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The patterns that the text shows after "kivo --notation standard " (and an
// optional "--check "): quoted in '...' or up to a blank, quote, line end or
// backslash. The manual page's escaped hyphens ("\-") are read as hyphens.
std::vector<std::string> NotationExamples(std::string text) {
    // Erasing just the backslash leaves the hyphen in its place, so the search can go on from the
    // same position. This has to come before the search for lead, which is spelled with plain
    // hyphens.
    for (std::size_t at = 0; (at = text.find("\\-", at)) != std::string::npos;) text.erase(at, 1);
    const std::string lead = "kivo --notation standard ";
    const std::string check = "--check ";
    std::vector<std::string> patterns;
    for (std::size_t at = 0; (at = text.find(lead, at)) != std::string::npos;) {
        at += lead.size();
        if (text.compare(at, check.size(), check) == 0) at += check.size();
        std::size_t end = at;
        if (at < text.size() && text[at] == '\'') {
            end = text.find('\'', at + 1);
            // An opening quote without a partner ends the whole scan; the patterns found before it
            // are kept.
            if (end == std::string::npos) break;
            patterns.push_back(text.substr(at + 1, end - at - 1));
            ++end;
        } else {
            while (end < text.size() && std::string_view(" '\n\\").find(text[end]) == std::string_view::npos) ++end;
            // With nothing before the stop character there is no pattern to add; at already stands
            // past lead, so the loop still moves on.
            if (end > at) patterns.push_back(text.substr(at, end - at));
        }
        at = end;
    }
    return patterns;
}

// Every "kivo --notation standard PATTERN" that the help texts show is a valid pattern.
TEST(NotationCheck, TheExamplesOfTheHelpTextsAreValid) {
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"--help", std::string(kKivoUsage)},
        {"README.md", Read(std::string(KIVO_SOURCE_DIR) + "/README.md")},
        {"kivo.1", Read(std::string(KIVO_SOURCE_DIR) + "/docs/man/kivo.1")},
    };
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        const std::vector<std::string> patterns = NotationExamples(text);
        for (const std::string& pattern : patterns) {
            std::string report;
            EXPECT_EQ(RunNotationCheck(pattern, report), kCheckValid) << pattern << ": " << report;
        }
        // Without this count a text with no examples would pass, as the loop above would not run:
        // a file that could not be read, say, or commands broken across two lines, which the
        // literal search for lead misses.
        EXPECT_GE(patterns.size(), 3u) << "the notation's examples are missing";
    }
}

}  // namespace
}  // namespace kivo
