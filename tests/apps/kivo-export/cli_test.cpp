// kivo-export's command line: what it refuses, with which words and exit
// codes, and that a refused or failed export leaves nothing behind.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/export_rig.hpp"

namespace kivo::test {
namespace {

using CliTest = ExportRig;

struct Refusal {
    std::vector<std::string> args;
    std::string message;  // the whole of standard error
};

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// The dialogs' rules, in the dialogs' own words: exit 1 and nothing written.
TEST_F(CliTest, RefusesPatternsAndCountsAsTheDialogsDo) {
    const std::vector<Refusal> cases = {
        {{"5x1"}, "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.\n"},
        {{"5 1"}, "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.\n"},
        {{"X"}, "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.\n"},
        {{"!"}, "A pattern has to contain at least ONE number.\n"},
        {{"s."}, "A pattern has to contain at least ONE number.\n"},
        {{""}, "A pattern has to contain at least ONE number.\n"},
        {{"531", "--balls", "21"}, "A number from 0 to 20 please.\n"},
        {{"531", "--balls", "-1"}, "A number from 0 to 20 please.\n"},
        {{"531", "--balls", "4 "}, "A number please.\n"},
        {{"531", "--balls", "four"}, "A number please.\n"},
        {{"531", "--left", "4"}, "May not exceed the number of balls in the pattern.\n"},
        {{"531", "--left", "-1"}, "May not exceed the number of balls in the pattern.\n"},
        {{"531", "--balls", "5", "--left", "6"}, "May not exceed the number of balls in the pattern.\n"},
        {{"001", "--left", "1"}, "May not exceed the number of balls in the pattern.\n"},
        {{"531", "--left", "x"}, "A number please.\n"},
        // characters are counted, not their UTF-8 bytes: 100 of them fit the prompt's line
        {{Repeated("\xc3\xa9", 100)}, "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.\n"},
    };
    for (const Refusal& refusal : cases) {
        std::vector<std::string> args = refusal.args;
        for (const char* more : {"-o", "a.gif", "--png-dir", "frames", "--trace", "t.csv", "--font"})
            args.emplace_back(more);
        args.push_back(fontPath);
        const Run run = Export(args);
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, refusal.message);
        EXPECT_EQ(Listing(dir), std::vector<std::string>{});
    }
}

// Answers that the dialogs take: blanks before a number, "$" hex, an empty
// answer keeping the proposal.
TEST_F(CliTest, TakesTheAnswersThatTheDialogsTake) {
    for (const std::vector<std::string>& answers : std::vector<std::vector<std::string>>{
             {"--balls", " 4"}, {"--balls", "$A", "--left", "+3"}, {"--balls", "", "--left", ""}, {"--balls", "0"}}) {
        std::vector<std::string> args = {"531", "--frames", "3", "--trace", "t.csv", "--font", fontPath};
        args.insert(args.end(), answers.begin(), answers.end());
        const Run run = Export(args);
        EXPECT_EQ(run.exitCode, 0) << answers[1] << ": " << run.err;
    }
    const std::string header = ReadText(dir + "/t.csv").substr(0, 200);
    EXPECT_EQ(header.find(",x1,"), std::string::npos) << "no balls with --balls 0";
}

// The build tree's kivo-export run from a folder without font.dat finds the
// font built beside it, as build/kivo finds its own.
TEST_F(CliTest, TheBuildTreesProgramFindsItsFontFromAnyFolder) {
    ASSERT_NE(::access((dir + "/font.dat").c_str(), F_OK), 0);
    const Run run = Export({"531", "--frames", "2", "--trace", "t.csv"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(ReadText(dir + "/t.csv").empty());
}

// Bad arguments: one line naming the fault, then where the usage is; exit 2.
TEST_F(CliTest, BadArgumentsGiveOneLineAndTheHint) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"531"},
        {"531", "-o"},
        {"531", "-o", ""},
        {"531", "-o", "a.gif", "--colour", "red"},
        {"531", "-o", "a.gif", "-x"},
        {"531", "-o", "a.gif", "--frames", "0"},
        {"531", "-o", "a.gif", "--frames", "12x"},
        {"531", "-o", "a.gif", "--frames", "-5"},
        {"531", "-o", "a.gif", "--seconds", "abc"},
        {"531", "-o", "a.gif", "--seconds", "0"},
        {"531", "-o", "a.gif", "--seconds", "nan"},
        {"531", "-o", "a.gif", "--seconds", "1e9"},
        {"531", "-o", "a.gif", "--frames", "10", "--seconds", "1"},
        {"531", "-o", "a.gif", "--scale", "0"},
        {"531", "-o", "a.gif", "--scale", "5"},
        {"531", "-o", "a.gif", "--keys", "0:W"},
        {"531", "-o", "a.gif", "--keys", "W"},
        {"531", "-o", "a.gif", "--keys", "12:"},
        {"531", "-o", "a.gif", "--keys", "12:FOO"},
        {"531", "-o", "a.gif", "--keys", "12:W,"},
        {"531", "-o", "a.gif", "--keys", "12:W,,13:Q"},
        {"531", "-o", "a.gif", "--start-key", "F11"},
        {"531", "3", "-o", "a.gif"},
        {"531", "-o", "a.gif", "--trace", "a.gif"},
        {"531", "-o", "a.gif", "--png-dir", "a.gif"},
        {"531", "-o", "a.png"},
        {"531", "--output=frames/a.gif.png"},
        {"531", "-o", "a.GIF.csv"},
        {"531", "-o", "a.gif", "--aspect", "16:9"},
        {"531", "-o", "a.gif", "--aspect", ""},
        {"531", "--trace", "t.csv", "--png-dir", "t.csv"},
        {std::string(127, '3'), "-o", "a.gif"},
        {Repeated("\xc3\xa9", 127), "-o", "a.gif"},
    };
    for (const std::vector<std::string>& args : cases) {
        const Run run = Export(args);
        const std::string shown = args.empty() ? "(nothing)" : args.back();
        SCOPED_TRACE(shown);
        EXPECT_EQ(run.exitCode, 2);
        const std::size_t lineEnd = run.err.find('\n');
        ASSERT_NE(lineEnd, std::string::npos);
        EXPECT_EQ(run.err.rfind("kivo-export: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.substr(lineEnd + 1), "Try 'kivo-export --help' for more information.\n") << run.err;
        EXPECT_EQ(Listing(dir), std::vector<std::string>{});
    }
}

// A time in seconds is a decimal number: no blanks, no hexadecimal (which
// the C library would read as 16), no infinity.
TEST_F(CliTest, SecondsAreADecimalNumber) {
    for (const std::string seconds : {"0x10", "0x1p4", " 5", "5 ", "\t5", "inf", "5s", "1,5"}) {
        const Run run = Export({"531", "--trace", "t.csv", "--font", fontPath, "--seconds", seconds});
        SCOPED_TRACE(seconds);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
                  "kivo-export: --seconds: '" + seconds + "' is not a time in seconds above 0 and up to 604800");
        EXPECT_EQ(Listing(dir), std::vector<std::string>{});
    }
    // the same time however it is written: the same recording
    std::string first;
    for (const std::string seconds : {"0.05", "5e-2", "+0.05", ".05"}) {
        const Run run = Export({"531", "--trace", "t.csv", "--font", fontPath, "--seconds", seconds});
        EXPECT_EQ(run.exitCode, 0) << seconds << ": " << run.err;
        const std::string trace = ReadText(dir + "/t.csv");
        if (first.empty()) first = trace;
        EXPECT_EQ(trace, first) << seconds;
    }
    EXPECT_NE(first.find("\n4,"), std::string::npos) << "0.05 s holds a few frames";
}

// An unknown option is quoted as kivo quotes one, and so is every word given.
TEST_F(CliTest, WordsAreQuotedAsKivoQuotesThem) {
    const struct {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {{"531", "-o", "a.gif", "--colour", "red"}, "kivo-export: unknown option '--colour'"},
        {{"531", "-o", "a.gif", "-Vx"}, "kivo-export: unknown option '-Vx'"},
        {{"531", "-o", "a.gif", "--scale", "5"}, "kivo-export: --scale: '5' is not a whole number from 1 to 4"},
        {{"531", "3", "-o", "a.gif"}, "kivo-export: one pattern only ('531' and '3' given)"},
    };
    for (const auto& c : cases) {
        const Run run = Export(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.line);
    }
}

// A pattern longer than the prompt takes is refused in the words kivo uses.
TEST_F(CliTest, APatternTooLongIsRefusedAsKivoRefusesIt) {
    const Run run = Export({std::string(126, '5') + "9", "--trace", "t.csv"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "kivo-export: PATTERN has 127 characters, more than the 126 the prompt takes");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{});
}

TEST_F(CliTest, HelpGoesToStandardOutput) {
    const Run run = Export({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("Usage: kivo-export PATTERN [options]\n", 0), 0u);
    EXPECT_EQ(run.err, "");
    for (const char* option : {"--aspect", "--version", "--png-dir", "--trace", "--keys", "--start-key"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

// --version: the tool's and the picture libraries' versions, whatever else is given.
TEST_F(CliTest, VersionNamesTheLibraries) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--version"}, {"531", "--version", "-o", "a.gif"}, {"-V"}}) {
        const Run run = Export(args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("kivo-export 1.0\n", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("giflib 5."), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("libpng 1."), std::string::npos) << run.out;
        EXPECT_EQ(Listing(dir), std::vector<std::string>{});
    }
}

// A GIF's name ends in .gif in any case, or has no extension at all.
TEST_F(CliTest, GifNamesThatAreTaken) {
    for (const std::string name : {"a.gif", "b.GIF", "plain", ".hidden"}) {
        const Run run = Export({"531", "--frames", "4", "-o", name, "--font", fontPath});
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
    }
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{".hidden", "a.gif", "b.GIF", "plain"}));
}

// The font: the one named, else font.dat in the current folder; a missing or
// short one is an error, exit 1, and nothing is written.
TEST_F(CliTest, FindsTheFontOrSaysWhy) {
    Run run = Export({"531", "--frames", "4", "--trace", "t.csv", "--font", root + "/missing.dat"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("missing.dat"), std::string::npos) << run.err;
    EXPECT_EQ(Listing(dir), std::vector<std::string>{});

    std::ofstream(root + "/short.dat") << "too short";
    run = Export({"531", "--frames", "4", "--trace", "t.csv", "--font", root + "/short.dat"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("has to have the size 64 K"), std::string::npos) << run.err;
    EXPECT_EQ(Listing(dir), std::vector<std::string>{});

    // font.dat beside the outputs is found without --font
    const std::string here = dir + "/font.dat";
    std::ofstream(here, std::ios::binary)
        .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
    run = Export({"531", "--frames", "4", "--trace", "t.csv"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"font.dat", "t.csv"}));
}

// A FIFO named as the font is refused at once, never waited for. (Should the
// export wait for a writer after all, one comes within seconds, so that the
// test ends and says so.)
TEST_F(CliTest, AFifoIsNoFont) {
    const std::string fifo = root + "/fifo.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 50 && !done.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // succeeds only while someone waits to read
            if (fd >= 0) close(fd);
        }
    });
    const Run run = Export({"531", "--frames", "4", "--trace", "t.csv", "--font", fifo});
    done.store(true);
    writer.join();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("fifo.dat: it is no regular file"), std::string::npos) << run.err;
    EXPECT_EQ(Listing(dir), std::vector<std::string>{});
}

// Outputs that cannot be written: exit 1 with the reason, and no temporary
// file or folder remains.
TEST_F(CliTest, UnwritableOutputsLeaveNothing) {
    ASSERT_EQ(::mkdir((dir + "/taken").c_str(), 0755), 0);
    std::ofstream(dir + "/plain") << "x";
    const std::vector<std::vector<std::string>> cases = {
        {"-o", "no/such/folder/a.gif"},
        {"--trace", "no/such/folder/t.csv"},
        {"--png-dir", "no/such/folder/frames"},
        {"-o", "taken"},
        {"--png-dir", "plain"},
        {"-o", "ok.gif", "--png-dir", "plain"},
    };
    for (const std::vector<std::string>& outputs : cases) {
        std::vector<std::string> args = {"531", "--frames", "20", "--font", fontPath};
        args.insert(args.end(), outputs.begin(), outputs.end());
        const Run run = Export(args);
        SCOPED_TRACE(outputs[1]);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.rfind("kivo-export: cannot write", 0), 0u) << run.err;
        EXPECT_EQ(Listing(dir), (std::vector<std::string>{"plain", "taken"}));
        EXPECT_EQ(Listing(dir + "/taken"), std::vector<std::string>{});
    }
}

// Frames written into a folder that exists join the files already there.
TEST_F(CliTest, PngFramesJoinAnExistingFolder) {
    ASSERT_EQ(::mkdir((dir + "/frames").c_str(), 0755), 0);
    std::ofstream(dir + "/frames/notes.txt") << "mine";
    const Run run = Export({"531", "--frames", "6", "--png-dir", "frames", "--font", fontPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Listing(dir), std::vector<std::string>{"frames"});
    EXPECT_EQ(Listing(dir + "/frames"), (std::vector<std::string>{"frame-000002.png", "frame-000004.png",
                                                                  "frame-000006.png", "notes.txt"}));
}

// A GIF needs a shown picture: one frame at the start speed shows none.
TEST_F(CliTest, AGifWithoutPicturesIsRefused) {
    const Run run = Export({"531", "--frames", "1", "-o", "a.gif", "--trace", "t.csv", "--font", fontPath});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no picture was shown"), std::string::npos) << run.err;
    EXPECT_EQ(Listing(dir), std::vector<std::string>{});
}

// Interrupted half-way, the export removes what it had written so far.
TEST_F(CliTest, InterruptedExportLeavesNothing) {
    const pid_t child = Start({"531", "--seconds", "100000", "--png-dir", dir + "/frames", "-o", dir + "/a.gif",
                               "--trace", dir + "/t.csv", "--font", fontPath});
    ASSERT_GT(child, 0);
    // wait until PNG frames are being written into the temporary folder
    EXPECT_TRUE(FramesBeingWritten(dir));
    ::kill(child, SIGINT);
    const int status = Ended(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(ReadText(root + "/stderr"), "kivo-export: interrupted; nothing written\n");
    EXPECT_EQ(Listing(dir), std::vector<std::string>{});
}

}  // namespace
}  // namespace kivo::test
