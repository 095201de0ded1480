// kivo --generate, --transition and --list: what they print, what they
// refuse, and a listing that stops when its reader goes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/kivo/generate_command.hpp"
#include "apps/kivo/transition_command.hpp"
#include "pattern/named_patterns.hpp"
#include "pattern/siteswap_check.hpp"
#include "pattern/siteswap_states.hpp"

namespace kivo {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Generated {
    int code;
    std::string out, err;
};

// RunGenerate into temporary files.
Generated Generate(std::vector<std::string> words, GeneratorFilters filters = {}) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Generated generated{RunGenerate(words, filters, out, err), {}, {}};
    for (auto [file, text] : {std::pair{out, &generated.out}, std::pair{err, &generated.err}}) {
        std::rewind(file);
        for (int ch; (ch = std::fgetc(file)) != EOF;) *text += static_cast<char>(ch);
        std::fclose(file);
    }
    return generated;
}

TEST(GenerateCommand, ListsAndCounts) {
    Generated g = Generate({"3", "5", "3"});
    EXPECT_EQ(g.code, 0);
    EXPECT_EQ(g.out, "531\n522\n441\n423\n333\n504\n");
    EXPECT_EQ(g.err, "");
    GeneratorFilters prime;
    prime.prime = true;
    EXPECT_EQ(Generate({"3", "5", "3"}, prime).out, "531\n522\n441\n504\n");
    GeneratorFilters count;
    count.count = true;
    EXPECT_EQ(Generate({"3", "5", "3"}, count).out, "6\n");
    // 4 balls, period 2: (1/2)(phi(2)(5 - 4) + phi(1)(25 - 16)) = 5
    EXPECT_EQ(Generate({"4", "9", "2"}, count).out, "5\n");
    // nothing found is no error
    EXPECT_EQ(Generate({"6", "5", "3"}).out, "");
    EXPECT_EQ(Generate({"6", "5", "3"}).code, 0);
    EXPECT_EQ(Generate({"99999999999999999999", "9", "3"}, count).out, "0\n");
    GeneratorFilters excited;
    excited.excited = true;
    excited.exclude = "0";
    EXPECT_EQ(Generate({"3", "5", "3"}, excited).out, "");
    GeneratorFilters ground;
    ground.ground = true;
    ground.include = "44";
    EXPECT_EQ(Generate({"3", "5", "3"}, ground).out, "441\n");
}

TEST(GenerateCommand, MalformedWordsAreRefusedInOneLine) {
    GeneratorFilters both;
    both.ground = both.excited = true;
    GeneratorFilters badExclude;
    badExclude.exclude = "5a";
    GeneratorFilters badInclude;
    badInclude.include = "";
    const struct {
        std::vector<std::string> words;
        GeneratorFilters filters;
        const char* line;
    } cases[] = {
        {{"x", "5", "3"}, {}, "kivo: --generate: BALLS is a whole number, not 'x'\n"},
        {{"-1", "5", "3"}, {}, "kivo: --generate: BALLS is a whole number, not '-1'\n"},
        {{"3", "10", "3"}, {}, "kivo: --generate: MAXTHROW is a number from 0 to 9 (the throws a digit writes), not '10'\n"},
        {{"3", "a", "3"}, {}, "kivo: --generate: MAXTHROW is a number from 0 to 9 (the throws a digit writes), not 'a'\n"},
        {{"3", "5", "0"}, {}, "kivo: --generate: PERIOD is a number from 1 to 126 (the prompt's line), not '0'\n"},
        {{"3", "5", "127"}, {}, "kivo: --generate: PERIOD is a number from 1 to 126 (the prompt's line), not '127'\n"},
        {{"3", "5", " 3"}, {}, "kivo: --generate: PERIOD is a number from 1 to 126 (the prompt's line), not ' 3'\n"},
        {{"3", "5", "3"}, both, "kivo: --generate: --ground and --excited exclude each other\n"},
        {{"3", "5", "3"}, badExclude, "kivo: --exclude takes the digits of the throws to leave out, not '5a'\n"},
        {{"3", "5", "3"}, badInclude, "kivo: --include takes throws written as digits, not ''\n"},
    };
    for (const auto& c : cases) {
        const Generated g = Generate(c.words, c.filters);
        EXPECT_EQ(g.code, kGenerateRefused) << c.line;
        EXPECT_EQ(g.err, c.line);
        EXPECT_EQ(g.out, "");
    }
}

TEST(GenerateCommand, ListingComesInPiecesAndStopsWhenTheReaderGoes) {
    GeneratorQuery query;
    query.balls = 5;
    query.highestThrow = 9;
    query.period = 14;
    std::vector<std::size_t> pieces;
    int calls = 0;
    WriteListing(query, false, [&](std::string_view piece) {
        pieces.push_back(piece.size());
        return ++calls < 40;
    });
    ASSERT_EQ(pieces.size(), 40u);
    EXPECT_LT(pieces.front(), 300u);  // the first lines go out at once
    for (const std::size_t size : pieces) EXPECT_LE(size, 64u * 1024 + 127);

    // a closed pipe, with SIGPIPE ignored as some callers have it: the write
    // fails, and the listing ends quietly
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::FILE* out = fdopen(ends[1], "w");
    std::FILE* err = std::tmpfile();
    const int code = RunGenerate({"5", "9", "14"}, {}, out, err);
    std::signal(SIGPIPE, previous);
    std::fclose(out);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(std::ftell(err), 0) << "a message on standard error";
    std::fclose(err);

    // a full disk is an error that is said
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    err = std::tmpfile();
    EXPECT_EQ(RunGenerate({"3", "5", "3"}, {}, full, err), 1);
    EXPECT_GT(std::ftell(err), 0);
    std::fclose(full);
    std::fclose(err);
}

TEST(GenerateCommand, EveryListedLineIsTakenByTheDialogs) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"3", "7", "5"}, {"0", "9", "4"}, {"9", "9", "2"}, {"2", "9", "6"}, {"5", "9", "3"}}) {
        for (const std::string& line : Lines(Generate(words).out)) {
            const SiteswapCheck check = CheckSiteswap(line);
            EXPECT_EQ(check.rejection, ScanRejection::None) << line;
            EXPECT_EQ(check.verdict, SiteswapVerdict::Valid) << line;
            EXPECT_FALSE(check.warning) << line;
            EXPECT_EQ(check.ballCount, std::stoi(words[0])) << line;
        }
    }
}

std::optional<LandingState> Walk(LandingState from, const std::string& throws) {
    std::optional<LandingState> at = from;
    for (const char height : throws) {
        if (at) at = ThrowFrom(*at, height - '0');
    }
    return at;
}

TEST(TransitionCommand, ThereAndBackAndTheJoinedPattern) {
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
        const std::vector<std::string> lines = Lines(out);
        ASSERT_EQ(lines.size(), 3u) << out;
        const std::vector<int> from = PlainThrows(c.from).value();
        const std::vector<int> to = PlainThrows(c.to).value();
        const std::string fromText = ThrowText(from), toText = ThrowText(to);
        const std::string thereWords = "From " + fromText + " to " + toText + " : ";
        const std::string backWords = "From " + toText + " to " + fromText + " : ";
        ASSERT_EQ(lines[0].rfind(thereWords, 0), 0u) << lines[0];
        ASSERT_EQ(lines[1].rfind(backWords, 0), 0u) << lines[1];
        std::string there = lines[0].substr(thereWords.size());
        std::string back = lines[1].substr(backWords.size());
        // no throws needed: the line says why
        if (there.rfind("none needed, both start from ", 0) == 0) there.clear();
        if (back.rfind("none needed, both start from ", 0) == 0) back.clear();
        const LandingState a = StateBeforeFirstThrow(from), b = StateBeforeFirstThrow(to);
        EXPECT_EQ(Walk(a, there), b) << there;
        EXPECT_EQ(Walk(b, back), a) << back;
        EXPECT_EQ(there.size(), ShortestTransition(a, b)->size());
        EXPECT_EQ(back.size(), ShortestTransition(b, a)->size());
        // the joined pattern: FROM twice, there, TO twice, back; a siteswap of the same balls
        const std::string joined = fromText + fromText + there + toText + toText + back;
        EXPECT_EQ(lines[2], "Joined : " + joined);
        const SiteswapCheck check = CheckSiteswap(joined);
        EXPECT_EQ(check.verdict, SiteswapVerdict::Valid);
        EXPECT_FALSE(check.warning);
        EXPECT_EQ(check.ballCount, SiteswapBalls(from));
        std::string only, none;
        EXPECT_EQ(RunTransition(c.from, c.to, true, only, none), kTransitionDone);
        EXPECT_EQ(only, joined + "\n");
    }
    std::string out, err;
    RunTransition("3", "51", false, out, err);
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
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(RunTransition(c.from, c.to, false, out, err), kTransitionRefused) << c.err;
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(out, "");
    }
    // 2 x 41 + 2 x 22 throws and the two between: 128, more than the prompt's 126
    const std::string from(41, '3');
    std::string to;
    for (int i = 0; i < 11; ++i) to += "51";
    std::string out, err;
    EXPECT_EQ(RunTransition(from, to, false, out, err), kTransitionDone);
    EXPECT_EQ(Lines(out).size(), 3u);
    EXPECT_NE(out.find("\nJoined : none, the joined pattern has "), std::string::npos) << out;
    std::string only, trouble;
    EXPECT_EQ(RunTransition(from, to, true, only, trouble), kTransitionTooLong);
    EXPECT_EQ(only, "");
    EXPECT_EQ(trouble.rfind("kivo: --transition: the joined pattern has ", 0), 0u) << trouble;
    EXPECT_NE(trouble.find("\nFrom "), std::string::npos) << trouble;  // the parts, to juggle in turn
}

TEST(ListCommand, OneNamedPatternALine) {
    const std::vector<std::string> lines = Lines(NamedPatternList());
    ASSERT_EQ(lines.size(), kNamedPatterns.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const NamedPattern& named = kNamedPatterns[i];
        // the pattern first, as the first word, so that a script can take it
        EXPECT_EQ(lines[i].substr(0, lines[i].find(' ')), named.pattern);
        EXPECT_NE(lines[i].find(std::string(named.name) + ": " + std::string(named.description)), std::string::npos);
        EXPECT_LE(lines[i].size(), 80u) << lines[i];
    }
}

}  // namespace
}  // namespace kivo
