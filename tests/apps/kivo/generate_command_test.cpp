// kivo --generate and --list: what they print, what they refuse, and a
// listing that stops when its reader goes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/kivo/generate_command.hpp"
#include "pattern/named_patterns.hpp"
#include "support/text_lines.hpp"
#include "pattern/siteswap_check.hpp"

namespace kivo {
namespace {

// Runs the --generate and --list code in process and compares the text and exit codes with exact
// expected strings. Most tests go through Generate, which hands RunGenerate two temporary files
// and reads them back into a Generated, so each check sees the exit code, standard output and
// standard error of one run. The piecewise listing, the closed pipe and the full disk need their
// own sink, so that test calls WriteListing or RunGenerate directly. Other tests feed listed lines
// to CheckSiteswap and replay the README's commands through ParseKivoOptions, tying the generator
// to what the rest of the program accepts and documents.
struct Generated {
    int code;
    std::string out, err;
};

// RunGenerate into temporary files.
Generated Generate(std::vector<std::string> words, GeneratorFilters filters = {}, Notation notation = Notation::Own) {
    // Each call gets fresh files, which the system removes once they are closed, so no output
    // carries over from one run to the next.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // The run finishes here with both strings still empty; the loop below fills them through
    // pointers into this object.
    Generated generated{RunGenerate(words, filters, notation, out, err), {}, {}};
    for (auto [file, text] : {std::pair{out, &generated.out}, std::pair{err, &generated.err}}) {
        // The run leaves the position at the end of what it wrote. Rewinding flushes the stream
        // and goes back to the first byte, without which the read would find nothing.
        std::rewind(file);
        // The character is held as an int so that a byte 0xff stays distinct from EOF.
        for (int ch; (ch = std::fgetc(file)) != EOF;) *text += static_cast<char>(ch);
        std::fclose(file);
    }
    return generated;
}

TEST(GenerateCommand, ListsAndCounts) {
    Generated g = Generate({"3", "5", "3"});
    EXPECT_EQ(g.code, 0);
    // Each pattern stands once up to rotation, so 504 stands for 045 and 450 too. The comparison
    // fixes the order as well: the patterns from the ground state come first, then the excited
    // 504.
    EXPECT_EQ(g.out, "531\n522\n441\n423\n333\n504\n");
    EXPECT_EQ(g.err, "");
    GeneratorFilters prime;
    prime.prime = true;
    // 423 and 333 drop out because they pass a state twice. From 111 the 4 of 423 leads to 1101,
    // the 2 leads back to 111, and the 3 stays there.
    EXPECT_EQ(Generate({"3", "5", "3"}, prime).out, "531\n522\n441\n504\n");
    GeneratorFilters count;
    count.count = true;
    EXPECT_EQ(Generate({"3", "5", "3"}, count).out, "6\n");
    // 4 balls, period 2: (1/2)(phi(2)(5 - 4) + phi(1)(25 - 16)) = 5
    EXPECT_EQ(Generate({"4", "9", "2"}, count).out, "5\n");
    // nothing found is no error
    EXPECT_EQ(Generate({"6", "5", "3"}).out, "");
    // Throws of at most 5 average at most 5, so 6 balls cannot be juggled with them; an empty
    // listing still exits with 0.
    EXPECT_EQ(Generate({"6", "5", "3"}).code, 0);
    // This ball count does not fit in 64 bits but is still a whole number, so it has to be
    // answered with 0 and neither refused nor wrapped round to a small count.
    EXPECT_EQ(Generate({"99999999999999999999", "9", "3"}, count).out, "0\n");
    GeneratorFilters excited;
    excited.excited = true;
    // The only excited pattern of the six is 504, and leaving out throws of 0 removes it, so the
    // two filters together leave nothing.
    excited.exclude = {"0"};
    EXPECT_EQ(Generate({"3", "5", "3"}, excited).out, "");
    GeneratorFilters ground;
    ground.ground = true;
    // The text has to occur as consecutive throws: 441 holds 44, while 423 has only a single 4.
    ground.include = {"44"};
    EXPECT_EQ(Generate({"3", "5", "3"}, ground).out, "441\n");
}

TEST(GenerateCommand, MalformedWordsAreRefusedInOneLine) {
    GeneratorFilters both;
    // Each of the two is a proper filter alone; only the pair is refused.
    both.ground = both.excited = true;
    GeneratorFilters badExclude;
    badExclude.exclude = {"5a"};
    GeneratorFilters badInclude;
    badInclude.include = {""};
    // Each row is wrong in one respect, and its line is the whole of standard error, newline
    // included. The row with ' 3' keeps the number reading strict about blanks.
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
        // A refusal comes before any listing, so a script reading standard output gets no partial
        // result.
        EXPECT_EQ(g.out, "");
    }
}

TEST(GenerateCommand, ListingComesInPiecesAndStopsWhenTheReaderGoes) {
    GeneratorRequest request;
    request.query.balls = 5;
    request.query.highestThrow = 9;
    request.firstPeriod = request.lastPeriod = 14;
    std::vector<std::size_t> pieces;
    int calls = 0;
    // The callback's return value says whether to go on. It is true for the first 39 calls and
    // false at the 40th, so exactly 40 pieces show that the listing was long enough and that
    // nothing was sent after the false.
    WriteListing(request, [&](std::string_view piece) {
        pieces.push_back(piece.size());
        return ++calls < 40;
    });
    ASSERT_EQ(pieces.size(), 40u);
    EXPECT_LT(pieces.front(), 300u);  // the first lines go out at once
    // The bound on each piece keeps a long listing from being gathered in memory and handed over
    // at once.
    for (const std::size_t size : pieces) EXPECT_LE(size, 64u * 1024 + 127);

    // a closed pipe, with SIGPIPE ignored as some callers have it: the write
    // fails, and the listing ends quietly
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // With the read end closed, a write to the other end fails with EPIPE. Unless SIGPIPE is
    // ignored first, its default action would end the test process instead.
    close(ends[0]);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    // From here the stream owns the descriptor, so closing the stream closes the pipe's write end.
    std::FILE* out = fdopen(ends[1], "w");
    std::FILE* err = std::tmpfile();
    const int code = RunGenerate({"5", "9", "14"}, {}, Notation::Own, out, err);
    // a listing of the jugglers' notation, pairs of multiplexes, the same
    GeneratorFilters pairs;
    pairs.sync = true;
    pairs.multiplex = "2";
    const int pairsCode = RunGenerate({"6", "8", "20"}, pairs, Notation::Standard, out, err);
    // The handler belongs to the whole process, so the earlier one is put back for the tests that
    // follow.
    std::signal(SIGPIPE, previous);
    std::fclose(out);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(pairsCode, 0);
    // The position in a file that has only been written to is the number of bytes written, so 0
    // means no message without reading it back.
    EXPECT_EQ(std::ftell(err), 0) << "a message on standard error";
    std::fclose(err);

    // a full disk is an error that is said
    std::FILE* full = std::fopen("/dev/full", "w");
    // /dev/full opens normally, but writes to it fail for lack of space. The listing here is only
    // six short lines, so the failure has to be noticed even when it first shows as the stream is
    // flushed.
    ASSERT_NE(full, nullptr);
    err = std::tmpfile();
    EXPECT_EQ(RunGenerate({"3", "5", "3"}, {}, Notation::Own, full, err), 1);
    EXPECT_GT(std::ftell(err), 0);
    // Both runs share one error file; remembering its length shows that the second run adds a
    // message of its own.
    const long said = std::ftell(err);
    EXPECT_EQ(RunGenerate({"3", "4", "4"}, pairs, Notation::Standard, full, err), 1);
    EXPECT_GT(std::ftell(err), said);
    std::fclose(full);
    std::fclose(err);
}

TEST(GenerateCommand, EveryListedLineIsTakenByTheDialogs) {
    // The rows include the extremes: 0 balls, where 0000 is the only pattern, and 9 balls with
    // throws to 9, where 99 is.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"3", "7", "5"}, {"0", "9", "4"}, {"9", "9", "2"}, {"2", "9", "6"}, {"5", "9", "3"}}) {
        for (const std::string& line : TextLines(Generate(words).out)) {
            const SiteswapCheck check = CheckSiteswap(line);
            EXPECT_EQ(check.rejection, ScanRejection::None) << line;
            EXPECT_EQ(check.verdict, SiteswapVerdict::Valid) << line;
            EXPECT_FALSE(check.warning) << line;
            EXPECT_EQ(check.ballCount, std::stoi(words[0])) << line;
        }
    }
}

// Returns a new object each time, so a test can add further filters to its copy without touching
// another's.
GeneratorFilters Sync() {
    GeneratorFilters filters;
    filters.sync = true;
    return filters;
}

TEST(GenerateCommand, TheJugglersListingShowsTheWaysInAndOut) {
    const Notation standard = Notation::Standard;
    // The columns beside 504 are the throws into it and back out. From 111 the throws 4 and 4 lead
    // through 1101 to 1011, where 504 starts and ends, and a 1 leads from there to 111.
    EXPECT_EQ(Generate({"3", "5", "3"}, {}, standard).out,
              "     531\n     522\n     441\n     423\n     333\n 44  504  1\n");
    GeneratorFilters bare;
    bare.bare = true;
    EXPECT_EQ(Generate({"3", "5", "3"}, bare, standard).out, "531\n522\n441\n423\n333\n504\n");
    // the own language's listing is bare: its lines are patterns to type
    EXPECT_EQ(Generate({"3", "5", "3"}, bare).out, Generate({"3", "5", "3"}).out);
    // pairs, each once up to rotation by whole pairs, a mirror image apart
    EXPECT_EQ(Generate({"3", "4", "2"}, Sync(), standard).out,
              "             (4,2)\n             (2x,4x)\n     (2x,4)  (4x,2x)  (2,4x)\n"
              "     (2x,4)  (2,4)  (2,4x)\n");
    GeneratorFilters ground = Sync();
    ground.ground = true;
    // Patterns from the ground state need no throws in or out, so the margin disappears although
    // bare is not set.
    EXPECT_EQ(Generate({"3", "4", "2"}, ground, standard).out, "(4,2)\n(2x,4x)\n");
    GeneratorFilters multiplex;
    multiplex.multiplex = "2";
    multiplex.bare = true;
    // The weights inside brackets all count towards the balls: 1[32] is 1 + 3 + 2 = 6 over 2
    // beats, which makes 3 balls.
    EXPECT_EQ(Generate({"3", "3", "2"}, multiplex, standard).out, "33\n1[32]\n[22]2\n[21][21]\n3[21]\n");
    multiplex.count = true;
    multiplex.squeeze = true;
    EXPECT_EQ(Generate({"3", "4", "3"}, multiplex, standard).out, "29\n");
    // MAXTHROW beyond 9, also written as the throw
    GeneratorFilters count;
    count.count = true;
    EXPECT_EQ(Generate({"3", "b", "3"}, count, standard).out, Generate({"3", "11", "3"}, count, standard).out);
    // A capital letter is read like the small one. Three balls in period 3 throw no higher than 9,
    // so a limit of 11 cuts nothing and the count is the full (1/3)(2(4 - 3) + (64 - 27)) = 13.
    EXPECT_EQ(Generate({"3", "B", "3"}, count, standard).out, "13\n");
    EXPECT_EQ(Generate({"5", "11", "2"}, bare, standard).out, "64\n55\n73\n82\n91\na0\n");
}

TEST(GenerateCommand, PeriodRangesAndRepeatedFilters) {
    std::string each;
    for (const char* period : {"1", "2", "3"}) each += Generate({"3", "5", period}).out;
    // A range prints the listings of its periods one after another. Repeated shorter patterns stay
    // in, 3 coming again as 33 and 333, so the lines number 1 + 3 + 6 = 10.
    EXPECT_EQ(Generate({"3", "5", "1-3"}).out, each);
    GeneratorFilters count;
    count.count = true;
    EXPECT_EQ(Generate({"3", "5", "1-3"}, count).out, std::to_string(TextLines(each).size()) + "\n");
    // pairs: the even periods of the range
    GeneratorFilters sync = Sync();
    // Without bare, the margin is part of the text; dropping it lets the two separate listings be
    // joined and compared as they are.
    sync.bare = true;
    EXPECT_EQ(Generate({"3", "4", "1-4"}, sync, Notation::Standard).out,
              Generate({"3", "4", "2"}, sync, Notation::Standard).out +
                  Generate({"3", "4", "4"}, sync, Notation::Standard).out);
    // every --include must hold, every --exclude leaves its throws out
    GeneratorFilters both;
    both.include = {"5", "4"};
    EXPECT_EQ(Generate({"3", "5", "3"}, both).out, "504\n");
    both.include.clear();
    both.exclude = {"5", "3"};
    EXPECT_EQ(Generate({"3", "5", "3"}, both).out, "441\n");
    // longer than the period: the pattern repeated holds it
    GeneratorFilters longer;
    // Four throws cannot fit in a period of 3, but 441 repeated runs 441441 and so holds 4414.
    longer.include = {"4414"};
    EXPECT_EQ(Generate({"3", "5", "3"}, longer).out, "441\n");
    GeneratorFilters pairs = Sync();
    pairs.include = {"(4x,2x)"};
    pairs.bare = true;
    EXPECT_EQ(Generate({"3", "4", "2"}, pairs, Notation::Standard).out, "(4x,2x)\n");
}

TEST(GenerateCommand, TheNewOptionsRefusedInOneLine) {
    const Notation own = Notation::Own, standard = Notation::Standard;
    GeneratorFilters multiplex;
    multiplex.multiplex = "0";
    GeneratorFilters badMultiplex;
    badMultiplex.multiplex = "x";
    GeneratorFilters multiplexOfNine;  // few states, but very many throws from them
    multiplexOfNine.multiplex = "9";
    GeneratorFilters squeeze;
    squeeze.squeeze = true;
    GeneratorFilters letters;
    // The x marks a crossing throw and is not a weight, so it is refused here even in the notation
    // that uses it.
    letters.exclude = {"5x"};
    GeneratorFilters badInclude;
    badInclude.include = {"(4;2)"};
    // The notation is part of each row because it decides what is accepted: a MAXTHROW of b is
    // refused only in the own language. The row with 10 balls goes past the limit on states, as 10
    // landings can be placed in 35 beats in 183579396 ways.
    const struct {
        std::vector<std::string> words;
        GeneratorFilters filters;
        Notation notation;
        const char* line;
    } cases[] = {
        {{"3", "4", "2"}, Sync(), own,
         "kivo: --generate: --sync, --multiplex, --squeeze, --no-clusters and --true-multiplex list patterns of the "
         "jugglers' notation: give --notation standard\n"},
        {{"3", "36", "3"}, {}, standard,
         "kivo: --generate: MAXTHROW is a number from 0 to 35 or a throw 0-9, a-z but x, not '36'\n"},
        {{"3", "x", "3"}, {}, standard,
         "kivo: --generate: MAXTHROW is a number from 0 to 35 or a throw 0-9, a-z but x, not 'x'\n"},
        {{"3", "b", "3"}, {}, own,
         "kivo: --generate: MAXTHROW is a number from 0 to 9 (the throws a digit writes), not 'b'\n"},
        {{"3", "4", "3"}, Sync(), standard,
         "kivo: --generate --sync: PERIOD counts beats, two a pair: an even number, not '3'\n"},
        {{"3", "4", "3-3"}, Sync(), standard,
         "kivo: --generate --sync: PERIOD counts beats, two a pair: an even number, not '3-3'\n"},
        {{"3", "5", "3-2"}, {}, own,
         "kivo: --generate: PERIOD is a number from 1 to 126 or a range of them such as 1-4, not '3-2'\n"},
        {{"3", "5", "1-127"}, {}, own,
         "kivo: --generate: PERIOD is a number from 1 to 126 or a range of them such as 1-4, not '1-127'\n"},
        {{"3", "5", "3"}, multiplex, standard,
         "kivo: --multiplex: N is a number from 1 to 9 (the balls one hand throws at once), not '0'\n"},
        {{"3", "5", "3"}, badMultiplex, standard,
         "kivo: --multiplex: N is a number from 1 to 9 (the balls one hand throws at once), not 'x'\n"},
        {{"3", "5", "3"}, squeeze, standard,
         "kivo: --squeeze, --no-clusters and --true-multiplex filter multiplexes: give --multiplex 2 or more\n"},
        {{"3", "5", "3"}, letters, standard,
         "kivo: --exclude takes the weights of the throws to leave out (0-9, a-z but x), not '5x'\n"},
        {{"3", "5", "3"}, badInclude, standard,
         "kivo: --include takes throws as the listing writes them (0-9, a-z, x, [ ], ( ) and ,), not '(4;2)'\n"},
        {{"10", "35", "3"}, {}, standard,
         "kivo: --generate: 10 balls with throws to 35 make too many states to walk (more than 262144, or more "
         "than 4194304 throws from them): ask for fewer balls, a lower MAXTHROW or a lower --multiplex\n"},
        {{"9", "12", "1"}, multiplexOfNine, standard,
         "kivo: --generate: 9 balls with throws to 12 make too many states to walk (more than 262144, or more "
         "than 4194304 throws from them): ask for fewer balls, a lower MAXTHROW or a lower --multiplex\n"},
    };
    for (const auto& c : cases) {
        const Generated g = Generate(c.words, c.filters, c.notation);
        EXPECT_EQ(g.code, kGenerateRefused) << c.line;
        EXPECT_EQ(g.err, c.line);
        EXPECT_EQ(g.out, "");
    }
}

// Every "$ kivo --generate ..." of the README prints what the README shows
// under it.
TEST(GenerateCommand, TheReadmesExamples) {
    // If the file cannot be opened, no lines are read, and the minimum number of examples at the
    // end makes the test fail.
    std::ifstream file(std::string(KIVO_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << file.rdbuf();
    const std::vector<std::string> lines = TextLines(text.str());
    int examples = 0;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (lines[at].rfind("$ kivo --generate ", 0) != 0) continue;
        std::vector<std::string> words{"kivo"};
        // The 7 characters skipped are "$ kivo ", whose program name already stands first in the
        // words. The rest is split at blanks only, so quotes as a shell reads them would stay in
        // the words.
        std::istringstream in(lines[at].substr(7));
        for (std::string word; in >> word;) words.push_back(word);
        std::vector<char*> argv;
        // The pointers are taken only after the last word is added, because a growing vector moves
        // its strings and would leave earlier pointers dangling.
        for (std::string& word : words) argv.push_back(word.data());
        KivoOptions options;
        std::string error;
        ASSERT_TRUE(ParseKivoOptions(static_cast<int>(argv.size()), argv.data(), options, error)) << lines[at];
        std::string shown;
        // The expected output runs to the next command or the closing fence; a blank line before
        // that counts as output.
        for (std::size_t next = at + 1; next < lines.size() && lines[next].rfind("$ ", 0) != 0 &&
                                        lines[next].rfind("```", 0) != 0;
             ++next)
            shown += lines[next] + "\n";
        const Generated g = Generate(options.words, options.filters, options.notation);
        EXPECT_EQ(g.code, 0) << lines[at];
        EXPECT_EQ(g.out, shown) << lines[at];
        ++examples;
    }
    // This minimum keeps the test from passing on nothing if the README's commands come to be
    // written in another form.
    EXPECT_GE(examples, 12);
}

TEST(ListCommand, OneNamedPatternALine) {
    const std::vector<std::string> lines = TextLines(NamedPatternList());
    // The sizes must agree before the loop, which uses one index for both lists.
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
