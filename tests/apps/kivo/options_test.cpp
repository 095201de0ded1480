// kivo's command line: what each option sets, and the lines it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "apps/kivo/kivo_options.hpp"

namespace kivo {
namespace {

// Feeds whole command lines to ParseKivoOptions and compares the options it sets, or the exact
// message with which it refuses the line. Parse builds an argv as main would get it and returns
// verdict, options and message together in a Parsed, starting from fresh options on each call, so
// nothing carries over from one line to the next. Accepted lines are checked field by field,
// refused ones mostly in tables of words and message. Values stay text at this stage: a number
// that makes no sense can still parse.
struct Parsed {
    bool ok;
    KivoOptions options;
    std::string error;
};

// args is taken by value because the argv entries are writable pointers into its strings. It is
// gone when Parse returns, so options that kept such pointers would dangle in the tests that read
// them.
Parsed Parse(std::vector<std::string> args) {
    // The program name takes place 0, as in main. It has to go in before the pointers are taken,
    // since inserting moves the strings.
    args.insert(args.begin(), "kivo");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // The null closes argv as the language promises for main; it is not counted in the argc passed
    // below, which is args.size().
    argv.push_back(nullptr);
    Parsed parsed;
    parsed.ok = ParseKivoOptions(static_cast<int>(args.size()), argv.data(), parsed.options, parsed.error);
    return parsed;
}

TEST(KivoOptions, NoArgumentsIsThePlainProgram) {
    const Parsed p = Parse({});
    ASSERT_TRUE(p.ok);
    // These three are tested for being set at all, which is how a missing value is told from a
    // given one.
    EXPECT_FALSE(p.options.pattern || p.options.balls || p.options.left);
    EXPECT_FALSE(p.options.start || p.options.check || p.options.help || p.options.version || p.options.fullScreen);
    EXPECT_EQ(p.options.display, DisplayChoice::Automatic);
    EXPECT_TRUE(p.options.sound);
}

TEST(KivoOptions, EveryOptionLongAndShort) {
    Parsed p = Parse({"531", "--balls", "3", "--left=2", "--start", "--window", "--fullscreen", "--no-sound"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.pattern, "531");
    EXPECT_EQ(p.options.balls, "3");
    EXPECT_EQ(p.options.left, "2");
    EXPECT_TRUE(p.options.start && p.options.fullScreen && !p.options.sound);
    EXPECT_EQ(p.options.display, DisplayChoice::Window);

    // options after the pattern, short forms, the last display option wins
    p = Parse({"-b", "x", "-w", "-t", "!3T3", "-sl", "7", "-n"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.pattern, "!3T3");
    EXPECT_EQ(p.options.balls, "x");  // refused later by the dialog, as if typed
    EXPECT_EQ(p.options.left, "7");
    EXPECT_TRUE(p.options.start);
    EXPECT_EQ(p.options.display, DisplayChoice::Terminal);

    // "--" ends the options: a pattern may start with a minus sign
    p = Parse({"--", "-5"});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.pattern, "-5");

    // as many characters as the prompt takes, counted as typed (é is one)
    p = Parse({std::string(126, '3')});
    ASSERT_TRUE(p.ok) << p.error;
    std::string wide;
    for (int i = 0; i < 126; ++i) wide += "\xc3\xa9";
    EXPECT_TRUE(Parse({wide}).ok);

    // --check is a plain switch: 543 is not its value but the PATTERN of the line.
    p = Parse({"--check", "543"});
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.options.check);
    EXPECT_EQ(p.options.pattern, "543");

    // No PATTERN is needed here. In the third line the words 1 and 2 would otherwise be refused as
    // two patterns.
    EXPECT_TRUE(Parse({"--help"}).options.help);
    EXPECT_TRUE(Parse({"-V"}).options.version);
    // --help wins over whatever else stands on the line
    EXPECT_TRUE(Parse({"--help", "1", "2"}).ok);
}

TEST(KivoOptions, BadLinesSayWhatIsWrong) {
    // Messages name the option as it was typed, -l and not --left. A known option with an unwanted
    // value is told from an unknown one, whose word is quoted whole with its =1. The length rows
    // sit just past the limit: 126 fives and a 9, or 125 fives and two stars, make 127.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--balls"}, "option '--balls' needs a value"},
        {{"531", "-l"}, "option '-l' needs a value"},
        {{"--start=1", "531"}, "option '--start' takes no value"},
        {{"--bogus=1"}, "unknown option '--bogus=1'"},
        {{"531", "441"}, "one PATTERN at most, not also '441'"},
        {{"--check"}, "--check needs a PATTERN"},
        {{"--balls", "3"}, "--balls, --left and --start answer the dialogs of a PATTERN given with them"},
        {{"--start"}, "--balls, --left and --start answer the dialogs of a PATTERN given with them"},
        // a pattern longer than the prompt's line is refused, not cut
        {{std::string(126, '5') + "9"}, "PATTERN has 127 characters, more than the 126 the prompt takes"},
        {{"-s", "--notation", "standard", std::string(125, '5') + "**"},
         "PATTERN has 127 characters, more than the 126 the prompt takes"},
        {{std::string(200, '3'), "-b", "3"}, "PATTERN has 200 characters, more than the 126 the prompt takes"},
    };
    for (const auto& c : cases) {
        const Parsed p = Parse(c.args);
        // The first word labels a failure, so each row needs at least one word: front() on an
        // empty list is undefined.
        EXPECT_FALSE(p.ok) << c.args.front();
        EXPECT_EQ(p.error, c.error) << c.args.front();
    }
}

TEST(KivoOptions, ThePatternTools) {
    // With --generate the bare words are collected in order as BALLS, MAXTHROW and PERIOD, and
    // pattern stays unset. The 0 and the 44 belong to --exclude and --include and so do not count
    // among the three.
    Parsed p = Parse({"--generate", "3", "5", "3", "--prime", "--exclude", "0", "--include=44", "--count", "--ground"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.options.generate);
    EXPECT_EQ(p.options.words, (std::vector<std::string>{"3", "5", "3"}));
    EXPECT_FALSE(p.options.pattern);
    EXPECT_TRUE(p.options.filters.prime && p.options.filters.count && p.options.filters.ground);
    EXPECT_FALSE(p.options.filters.excited);
    EXPECT_EQ(p.options.filters.exclude, std::vector<std::string>{"0"});
    EXPECT_EQ(p.options.filters.include, std::vector<std::string>{"44"});

    // the listing's kinds and form; --include and --exclude as often as given
    p = Parse({"--generate", "3", "4", "2-6", "--sync", "--multiplex=2", "--squeeze", "--no-clusters",
               "--true-multiplex", "--no-composites", "--bare", "--include", "(4", "--include", "2x)", "--exclude=0",
               "--exclude", "6", "--notation", "standard"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.words, (std::vector<std::string>{"3", "4", "2-6"}));
    EXPECT_TRUE(p.options.filters.sync && p.options.filters.squeeze && p.options.filters.noClusters &&
                p.options.filters.trueMultiplex && p.options.filters.noComposites && p.options.filters.bare);
    EXPECT_EQ(p.options.filters.multiplex, "2");
    EXPECT_EQ(p.options.filters.include, (std::vector<std::string>{"(4", "2x)"}));
    EXPECT_EQ(p.options.filters.exclude, (std::vector<std::string>{"0", "6"}));
    EXPECT_EQ(p.options.notation, Notation::Standard);
    // Three of the seven options that share this message stand for the group; each is given with a
    // PATTERN but without --generate.
    for (const char* option : {"--sync", "--bare", "--no-composites"}) {
        const Parsed alone = Parse({"531", option});
        EXPECT_FALSE(alone.ok);
        EXPECT_EQ(alone.error,
                  "--sync, --multiplex, --squeeze, --no-clusters, --true-multiplex, --no-composites and --bare go "
                  "with --generate");
    }

    // FROM is 3 and TO is 51, in the order typed, although --joined stands between them and
    // --transition comes last.
    p = Parse({"3", "--joined", "51", "--transition"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.options.transition && p.options.joined);
    EXPECT_EQ(p.options.words, (std::vector<std::string>{"3", "51"}));
    EXPECT_TRUE(Parse({"--list"}).options.list);

    // a negative number is a word of --generate, wherever it stands, and is
    // judged there as the number it is not; an option's value stays a value
    p = Parse({"--generate", "3", "9", "-3"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.words, (std::vector<std::string>{"3", "9", "-3"}));
    // Here --generate comes last, so whether -1 is a word or an unknown option depends on the rest
    // of the line.
    p = Parse({"-1", "-15", "3", "--prime", "--generate"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.words, (std::vector<std::string>{"-1", "-15", "3"}));
    // The word after an option that needs a value is taken as that value even with a minus sign,
    // and without --generate.
    p = Parse({"--balls", "-3", "531", "-l", "-2"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.balls, "-3");
    EXPECT_EQ(p.options.left, "-2");
    EXPECT_EQ(p.options.pattern, "531");

    // --generate wants exactly three words, so two and four are both refused. In -12 each
    // character is read as a short option of its own, which is why the message names only -1.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } refused[] = {
        {{"--generate", "3", "5"}, "--generate needs BALLS MAXTHROW PERIOD"},
        {{"--generate", "3", "5", "3", "4"}, "--generate needs BALLS MAXTHROW PERIOD"},
        {{"--transition", "3"}, "--transition needs FROM and TO"},
        {{"--list", "3"}, "--list takes no PATTERN"},
        {{"--list", "--generate", "3", "5", "3"}, "--check, --generate, --transition and --list go one at a time"},
        {{"--check", "3", "--list"}, "--check, --generate, --transition and --list go one at a time"},
        {{"531", "--prime"}, "--ground, --excited, --prime, --exclude, --include and --count filter --generate"},
        {{"--transition", "3", "51", "--count"},
         "--ground, --excited, --prime, --exclude, --include and --count filter --generate"},
        {{"--check", "531", "--joined"}, "--joined goes with --transition"},
        {{"--list", "--window"}, "the animation's options do not go with --generate, --transition or --list"},
        {{"--generate", "3", "5", "3", "--balls", "3"},
         "the animation's options do not go with --generate, --transition or --list"},
        {{"--generate", "3", "5", "3", "--exclude"}, "option '--exclude' needs a value"},
        {{"--generate", "3", "5", "3", "--primes"}, "unknown option '--primes'"},
        // without --generate a negative number is the unknown option it looks like
        {{"531", "-3"}, "unknown option '-3'"},
        {{"--check", "-12"}, "unknown option '-1'"},
        {{"--transition", "3", "-5"}, "unknown option '-5'"},
    };
    for (const auto& c : refused) {
        const Parsed bad = Parse(c.args);
        // The expected message is the label here, since several rows begin with the same word.
        EXPECT_FALSE(bad.ok) << c.error;
        EXPECT_EQ(bad.error, c.error);
    }
}

TEST(KivoOptions, OptionsAfterThePatternAlsoUnderPosixlyCorrect) {
    // POSIXLY_CORRECT would end the options at PATTERN: the README's
    // "kivo 531 --balls 3 --left 2 --start" is read the same with it set
    for (const bool posix : {false, true}) {
        if (posix) setenv("POSIXLY_CORRECT", "1", 1);
        const Parsed p = Parse({"531", "--balls", "3", "--left", "2", "--start"});
        // The variable is removed before the first ASSERT, which leaves the test on failure;
        // otherwise it would stay set for later tests in the same process.
        unsetenv("POSIXLY_CORRECT");
        ASSERT_TRUE(p.ok) << posix << ": " << p.error;
        EXPECT_EQ(p.options.pattern, "531") << posix;
        EXPECT_EQ(p.options.balls, "3") << posix;
        EXPECT_EQ(p.options.left, "2") << posix;
        EXPECT_TRUE(p.options.start) << posix;
    }
    // "--" still ends the options: what follows is PATTERN, also "-5"
    Parsed p = Parse({"-s", "--", "-5"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.pattern, "-5");
    // After the two dashes --start is an ordinary word, and as 531 is already the PATTERN it
    // counts as a second one.
    p = Parse({"531", "--", "--start"});
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, "one PATTERN at most, not also '--start'");
}

TEST(KivoOptions, UsageNamesEveryOptionAndTheKeys) {
    const std::string usage(kKivoUsage);
    // The blanks around the single letters keep them from matching inside other words. The last
    // entry holds a line break and indent, so wrapping that passage of the usage text differently
    // fails the test.
    for (const char* word : {"--balls", "--left", "--start", "--check", "--window", "--terminal", "--fullscreen",
                             "--no-sound", "--help", "--version", "--generate", "--ground", "--excited", "--prime",
                             "--exclude", "--include", "--count", "--sync", "--multiplex", "--squeeze",
                             "--no-clusters", "--true-multiplex", "--no-composites", "--bare", "--transition",
                             "--joined", "--list", "Up, Down", "F12, Pause", "Esc", "Alt+Enter",
                             "KIVO_CELLS", "--notation",
                             // the own language's characters, and how a state reads
                             "  S   ", "  T   ", "  M, O   ", "  !   ", "  +   ", "  .   ", "State : 1101", "next\n  beat first"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
    const std::string version = KivoVersionText();
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix: kivo's version is fixed, while SDL's is free after the 2.
    EXPECT_EQ(version.rfind("kivo 1.0\nSDL 2.", 0), 0u) << version;
}

}  // namespace
}  // namespace kivo
