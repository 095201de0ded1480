// The pattern prompt's line on a pseudo-terminal: a line typed without the
// editing keys is echoed and read exactly as without a history; Up brings
// back a pattern, the editing keys edit it, Ctrl-D on an empty line ends it
// as Enter would, and a terminal without escape sequences keeps plain lines.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosts/terminal/terminal_console.hpp"
#include "support/pty_rig.hpp"

namespace kivo {
namespace {

using test::Drain;

class HistoryPty : public test::PtyRig {
protected:
    void Send(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The prompt, then the line read from `input`; what the terminal showed in `echo`.
    std::optional<Cp437Text> Prompt(const std::string& input, const std::vector<Cp437Text>* history,
                                    std::string& echo) {
        console_->WriteText("KIVO-Siteswap : ");
        Send(input);
        std::optional<Cp437Text> line = console_->ReadLine(keys_, [this] { console_->PollInput(keys_); }, history);
        echo = Drain(master_);
        return line;
    }

};

TEST_F(HistoryPty, APlainLineIsEchoedAndReadAsWithoutHistory) {
    Open();
    const std::vector<Cp437Text> history = {"441", "531"};
    // typing, a typo taken back, control keys that type nothing, UTF-8
    for (const std::string& input : {std::string("531\r"), std::string("\xc3\xa5" "5x\x7f" "3\t1\r"),
                                    std::string("12\x7f\x7f\x7f" "3\r"), std::string("\r"),
                                    std::string(130, '7') + "\r"}) {
        std::string plainEcho;
        std::string historyEcho;
        const std::optional<Cp437Text> plain = Prompt(input, nullptr, plainEcho);
        const std::optional<Cp437Text> withHistory = Prompt(input, &history, historyEcho);
        EXPECT_EQ(plain, withHistory) << input;
        EXPECT_EQ(plainEcho, historyEcho) << input;
    }
}

TEST_F(HistoryPty, UpBringsBackAPatternAndTheKeysEditIt) {
    Open();
    const std::vector<Cp437Text> history = {"441", "531"};
    std::string echo;
    EXPECT_EQ(Prompt("\x1b[A\r", &history, echo), "531");
    // the recalled line written after the prompt, the rest of the screen erased
    EXPECT_EQ(echo, "KIVO-Siteswap : \r\x1b[16C531\x1b[J\r\n");
    EXPECT_EQ(Prompt("\x1b[A\x1b[A\x1b[B\x1b[A\r", &history, echo), "441");
    // Home, Del, End, Left, a character put in
    EXPECT_EQ(Prompt("97531\x1b[H\x1b[3~\x1b[F\x1b[D" "4\r", &history, echo), "75341");
    // the cursor ends behind the line, then Enter moves on
    EXPECT_EQ(echo.substr(echo.size() - 2), "\r\n");
    // the keypad's and the application mode's forms work the same
    EXPECT_EQ(Prompt("3\x1bOD" "5\x1bOH" "!\r", &history, echo), "!53");
}

TEST_F(HistoryPty, CtrlDOnAnEmptyLineEndsItAsEnter) {
    Open();
    const std::vector<Cp437Text> history;
    std::string echo;
    EXPECT_EQ(Prompt("\x04", &history, echo), "");
    EXPECT_EQ(echo, "KIVO-Siteswap : \r\n");
    // in a line it is Del: nothing under the cursor at the end
    EXPECT_EQ(Prompt("53\x04" "1\r", &history, echo), "531");
    // without a history (the dialogs) it types nothing
    EXPECT_EQ(Prompt("\x04" "3\r", nullptr, echo), "3");
}

TEST_F(HistoryPty, CtrlCInAnEditedLineLeavesTheCursorAfterTheLine) {
    // 16 + 100 characters on 80 columns: the line takes two rows. Ctrl-C with
    // the cursor on the first row: the line is shown with the cursor at its
    // end, then the line end, so that what the shell writes next follows the
    // line rather than covering its second row. A line that fills its rows
    // exactly (16 + 64) has the cursor on the next row already: no line end.
    const struct {
        std::size_t length;
        const char* ending;
    } cases[] = {{100, "\x1b[J\r\n"}, {64, "\r\n\x1b[J"}};
    const std::vector<Cp437Text> history;
    for (const auto& c : cases) {
        console_.reset();  // an interrupt ends the program: each case a console of its own
        Open();
        const std::string line(c.length, '1');
        console_->WriteText("KIVO-Siteswap : ");
        Send(line + "\x1b[H");
        // Ctrl-C acts as soon as it is read: it is sent once the Home has
        // been drawn (the redraw erases to the screen's end), not before
        bool interrupted = false;
        std::string seen;
        std::thread later([this, &seen] {
            for (int i = 0; i < 100 && seen.find("\x1b[J") == std::string::npos; ++i) seen += Drain(master_, 50);
            Send("\x03");
        });
        try {
            (void)console_->ReadLine(keys_, [this] { console_->PollInput(keys_); }, &history);
        } catch (const ProgramExit& exit) {
            interrupted = exit.code == 130;
        }
        later.join();
        EXPECT_TRUE(interrupted) << c.length;
        const std::string echo = seen + Drain(master_);
        const std::string shown = line + c.ending;
        ASSERT_GE(echo.size(), shown.size()) << c.length;
        EXPECT_EQ(echo.substr(echo.size() - shown.size()), shown) << c.length;
    }
}

TEST_F(HistoryPty, DumbTerminalKeepsPlainLines) {
    setenv("TERM", "dumb", 1);
    Open();
    const std::vector<Cp437Text> history = {"531"};
    std::string echo;
    // no cursor movement to draw with: Up types nothing, the line is plain
    EXPECT_EQ(Prompt("\x1b[A" "3\r", &history, echo), "3");
    EXPECT_EQ(echo, "KIVO-Siteswap : 3\r\n");
    // Ctrl-D on the empty line still ends it as Enter does; in a line it types nothing
    EXPECT_EQ(Prompt("\x04" "9\r", &history, echo), "");
    EXPECT_EQ(echo, "KIVO-Siteswap : \r\n");
    EXPECT_EQ(Prompt("", &history, echo), "9");  // what came after it is the next line's
    EXPECT_EQ(Prompt("5\x04" "3\r", &history, echo), "53");
    EXPECT_EQ(echo, "KIVO-Siteswap : 53\r\n");
}

}  // namespace
}  // namespace kivo
