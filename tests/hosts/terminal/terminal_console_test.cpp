// The console on a pseudo-terminal and on pipes: raw mode and its restoring,
// the echoed line with Backspace and its limit, keys through the buffer, the
// lone ESC, Ctrl-C, the end of the input, and the stop and continue dance.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hosts/posix/standard_error.hpp"
#include "hosts/terminal/terminal_console.hpp"
#include "hosts/terminal/terminal_restore.hpp"
#include "support/console_pipes.hpp"
#include "support/pty_rig.hpp"

namespace kivo {
namespace {

using std::chrono::milliseconds;

using test::Drain;

void Send(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Pops what the buffer holds, codes as numbers.
std::vector<int> Take(KeyBuffer& keys) {
    std::vector<int> codes;
    while (auto code = keys.Pop()) codes.push_back(*code);
    return codes;
}

class Pty : public test::PtyRig {
protected:
    std::optional<Cp437Text> ReadLine() {
        return console_->ReadLine(keys_, [this] { console_->PollInput(keys_); });
    }
    // Waits for keys, as GetKey does, a bounded number of times.
    std::vector<int> WaitKeys() {
        for (int i = 0; i < 200 && keys_.Empty() && !console_->InputEnded(); ++i) console_->WaitInput(keys_, milliseconds(50));
        return Take(keys_);
    }

};

bool SameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST_F(Pty, RawForTheWholeRunAndRestoredAfter) {
    Open();
    EXPECT_TRUE(console_->InputIsTerminal());
    EXPECT_TRUE(console_->OutputIsTerminal());
    termios raw{};
    ASSERT_EQ(tcgetattr(slave_, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    console_.reset();
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_TRUE(SameMode(before_, after));
}

TEST_F(Pty, TextIsUtf8AndLineEndsCarryTheirReturn) {
    Open();
    console_->ClearScreen();
    console_->WriteText("\x86\x84\x94 \xb0");
    console_->WriteLineEnd();
    console_->Flush();
    EXPECT_EQ(Drain(master_), "\x1b[H\x1b[2J\xc3\xa5\xc3\xa4\xc3\xb6 \xe2\x96\x91\r\n");
}

TEST_F(Pty, ReadLineEchoesEditsAndTranslates) {
    Open();
    console_->WriteText("KIVO-Siteswap : ");
    // a-ring typed as UTF-8, a typo taken back, keys without a character and
    // control keys in between, CR LF as one Enter
    Send(master_, "\xc3\xa5" "5x\x7f" "3\x1b[A\x1bOP\t1\r\n");
    const std::optional<Cp437Text> line = ReadLine();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, "\x86" "531");
    EXPECT_EQ(Drain(master_), "KIVO-Siteswap : \xc3\xa5" "5x\b \b31\r\n");
    // the LF of that CR LF was no second Enter: the next line is the next one
    Send(master_, "7\r");
    EXPECT_EQ(ReadLine().value_or("?"), "7");
}

// Replies and reports that a terminal sends between the keys leave nothing
// in the line: an OSC, a DCS reply, a CSI of 45 parameter digits, an
// old-style mouse report.
TEST_F(Pty, SequencesThatAreNoKeysLeaveNothingInTheLine) {
    Open();
    console_->WriteText("KIVO-Siteswap : ");
    Send(master_, "5\x1b]0;title\x07" "3\x1bP1$r0m\x1b\\" "1\x1b[" + std::string(45, '9') + "~\x1b[M !!\r");
    EXPECT_EQ(ReadLine().value_or("?"), "531");
    EXPECT_EQ(Drain(master_), "KIVO-Siteswap : 531\r\n");
}

TEST_F(Pty, BackspaceStopsAtTheStartOfTheLine) {
    Open();
    console_->WriteText("> ");
    Send(master_, "a\x7f\x7f\b" "b\r");
    EXPECT_EQ(ReadLine().value_or("?"), "b");
    EXPECT_EQ(Drain(master_), "> a\b \bb\r\n");
}

// Terminals differ in what BS does after the last cell of a row (xterm stays
// in that row, some wrap back), so the erase there positions the cursor.
TEST_F(Pty, BackspaceAcrossTheRowEnd) {
    winsize size{};
    size.ws_col = 10;
    size.ws_row = 25;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    Open();
    console_->WriteText("> ");
    Send(master_, "12345678");  // fills the row: the cursor waits on its last cell
    Send(master_, "\x7f" "8" "9" "\x7f\x7f" "x\r");
    EXPECT_EQ(ReadLine().value_or("?"), "1234567x");
    EXPECT_EQ(Drain(master_), "> 12345678"
                              "\r\x1b[9C\x1b[K"      // the 8 in the row's last cell
                              "89"                    // the 9 opens the second row
                              "\b \b"                 // within that row
                              "\x1b[1A\r\x1b[9C\x1b[K"  // back up into the first
                              "x\r\n");
}

// Backspace that takes a wrapped line back to a full row leaves the cursor
// at the start of the next row, where a line end after a full row puts it:
// the line end is then only the carriage return, not another row.
TEST_F(Pty, BackspaceBackToAFullRowEndsTheLineAsTypedStraight) {
    winsize size{};
    size.ws_col = 10;
    size.ws_row = 25;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    Open();
    console_->WriteText("> ");
    Send(master_, "123456789\x7f\r");
    EXPECT_EQ(ReadLine().value_or("?"), "12345678");
    EXPECT_EQ(Drain(master_), "> 123456789\b \b\r");
    // typed straight, the same row ends with the usual line end
    console_->WriteText("> ");
    Send(master_, "12345678\r");
    EXPECT_EQ(ReadLine().value_or("?"), "12345678");
    EXPECT_EQ(Drain(master_), "> 12345678\r\n");
}

TEST_F(Pty, AtMost126Characters) {
    Open();
    Send(master_, std::string(130, '7') + "\r");
    const std::optional<Cp437Text> line = ReadLine();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, std::string(126, '7'));
    EXPECT_EQ(Drain(master_), std::string(126, '7') + "\r\n");
    // at the limit Backspace still works and makes room again
    Send(master_, std::string(126, '1') + "23\x7f" "4\r");
    EXPECT_EQ(ReadLine().value_or("?"), std::string(125, '1') + "4");
}

TEST_F(Pty, LongerTypeAheadThanTheBufferIsKept) {
    Open();
    Send(master_, std::string(100, '4') + "\r" + "5\r");
    EXPECT_EQ(ReadLine().value_or("?"), std::string(100, '4'));
    EXPECT_EQ(ReadLine().value_or("?"), "5");
}

TEST_F(Pty, KeysWithoutACharacterAreZeroAndTheirScanCode) {
    Open();
    Send(master_, "\x1b[A\x1b[6~\x1bOQ" "a\r\x7f\t");
    EXPECT_EQ(WaitKeys(), (std::vector<int>{0, 72, 0, 81, 0, 60, 'a', 13, 8, 9}));
}

// A key wait that takes the 0 of a key without a character leaves its scan
// code in the buffer (for the first frame's key poll); a line read after it
// takes that scan code for no character.
TEST_F(Pty, ScanCodeLeftByAKeyWaitIsNoCharacterOfTheNextLine) {
    Open();
    for (const char* key : {"\x1b[C", "\x1b[D", "\x1b[A", "\x1b[H", "\x1b[F", "\x1b[5~", "\x1b[6~", "\x1b[2~", "\x1b[3~",
                            "\x1bOP"}) {
        Send(master_, key);
        for (int i = 0; i < 200 && keys_.Empty(); ++i) console_->WaitInput(keys_, milliseconds(50));
        ASSERT_EQ(keys_.Pop(), std::optional<std::uint8_t>(0)) << key;  // the key wait takes the 0
        EXPECT_TRUE(keys_.ScanCodeNext());
        Send(master_, "\r");
        EXPECT_EQ(ReadLine().value_or("?"), "") << key;
        (void)Drain(master_, 20);
    }
}

// Keys from the terminal that find the keyboard buffer full are dropped, so a
// key pressed after a flood (a paste, a held key) comes next, not after it.
// A line being edited still takes all that is typed (see above).
TEST_F(Pty, AFloodOfKeysIsDroppedWhereItDoesNotFit) {
    Open();
    Send(master_, std::string(3000, 'a'));
    for (int i = 0; i < 50; ++i) console_->WaitInput(keys_, milliseconds(5));
    EXPECT_EQ(keys_.Size(), KeyBuffer::kCapacity);
    Send(master_, "\x1b[A\x1b");
    std::vector<int> codes;
    // one key a frame, as the animation takes them
    for (int frame = 0; frame < 200 && (codes.empty() || codes.back() != 27); ++frame) {
        console_->WaitInput(keys_, milliseconds(5));
        if (const auto code = keys_.Pop()) codes.push_back(*code);
    }
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), 27);
    EXPECT_LE(codes.size(), KeyBuffer::kCapacity + 3) << "the ESC waited behind the flood";
}

TEST_F(Pty, LoneEscAfterItsWait) {
    Open();
    Send(master_, "\x1b");
    EXPECT_EQ(WaitKeys(), (std::vector<int>{27}));
    // a sequence sent in two pieces well within the wait is still one key
    Send(master_, "\x1b[");
    console_->PollInput(keys_);
    Send(master_, "D");
    EXPECT_EQ(WaitKeys(), (std::vector<int>{0, 75}));
}

TEST_F(Pty, CtrlCEndsWith130AndTheTerminalComesBack) {
    Open();
    console_->WriteText("Number of balls (3) : ");
    Send(master_, "\x03" "3\r");
    try {
        (void)ReadLine();
        ADD_FAILURE() << "Ctrl-C did not end the line";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, 130);
    }
    // the cursor goes to a line of its own for the shell
    EXPECT_EQ(Drain(master_), "Number of balls (3) : \r\n");
    console_.reset();
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_TRUE(SameMode(before_, after));
}

TEST_F(Pty, HangUpEndsTheInput) {
    Open();
    Send(master_, "53");
    close(master_);
    master_ = -1;
    EXPECT_FALSE(ReadLine().has_value());
    EXPECT_TRUE(console_->InputEnded());
    console_->WaitInput(keys_, milliseconds(-1));  // returns at once
    EXPECT_TRUE(keys_.Empty());
}

TEST_F(Pty, ResizeIsReportedOnce) {
    Open();
    EXPECT_FALSE(console_->TakeResized());
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    raise(SIGWINCH);
    console_->WaitInput(keys_, milliseconds(10));
    EXPECT_TRUE(console_->TakeResized());
    EXPECT_FALSE(console_->TakeResized());
    int columns = 0;
    int rows = 0;
    console_->Size(columns, rows);
    EXPECT_EQ(columns, 100);
    EXPECT_EQ(rows, 30);
}

// --- in a child process: the ways out that end or stop the process ----------

// Runs `body` in a child with its own process group (so that it can be
// stopped) and the console on the pseudo-terminal.
pid_t Child(int slave, const std::function<void(TerminalConsole&)>& body) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    try {
        TerminalConsole console(slave, slave);
        body(console);
    } catch (const ProgramExit& exit) {
        _exit(exit.code);
    }
    _exit(0);
}

bool WaitForMode(int fd, bool raw) {
    for (int i = 0; i < 200; ++i) {
        termios mode{};
        if (tcgetattr(fd, &mode) == 0 && ((mode.c_lflag & ECHO) == 0) == raw) return true;
        usleep(10000);
    }
    return false;
}

TEST_F(Pty, TerminationSignalRestoresAndDiesOfIt) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        const pid_t pid = Child(slave_, [](TerminalConsole& console) {
            KeyBuffer keys;
            console.WriteText("Number of balls (3) : ");
            for (;;) console.WaitInput(keys, milliseconds(-1));
        });
        ASSERT_TRUE(WaitForMode(slave_, true));
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << " status " << status;
        termios after{};
        ASSERT_EQ(tcgetattr(slave_, &after), 0);
        EXPECT_TRUE(SameMode(before_, after)) << "signal " << sig;
        (void)Drain(master_, 20);
    }
}

// While the program is busy with work that reads no keys (a display slow to
// open), Ctrl-C ends it all the same, with the terminal restored; afterwards
// Ctrl-C is a key again.
TEST_F(Pty, CtrlCActsWhileTheProgramIsBusy) {
    // the pseudo-terminal is the child's controlling terminal, as a shell's is
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        TerminalConsole console(slave_, slave_);
        {
            const SignalKeysWhileBusy busy;
            for (int i = 0; i < 500; ++i) usleep(10000);  // busy for 5 s, reading nothing
        }
        _exit(3);
    }
    termios busyMode{};
    for (int i = 0; i < 200; ++i) {
        if (tcgetattr(slave_, &busyMode) == 0 && (busyMode.c_lflag & ISIG) != 0 && (busyMode.c_lflag & ECHO) == 0) break;
        usleep(10000);
    }
    EXPECT_NE(busyMode.c_lflag & ISIG, 0u);
    Send(master_, "\x03");
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_TRUE(SameMode(before_, after));

    Open();
    { const SignalKeysWhileBusy busy; }
    termios raw{};
    ASSERT_EQ(tcgetattr(slave_, &raw), 0);
    EXPECT_EQ(raw.c_lflag & ISIG, 0u) << "raw mode again after the busy work";
}

TEST_F(Pty, AbortRestoresAndStillAborts) {
    const pid_t pid = Child(slave_, [](TerminalConsole&) { std::abort(); });
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_TRUE(SameMode(before_, after));
}

// Standard error lent to a library that starts (the sound) keeps what the
// library writes; when the library then ends the process (an abort, a
// SIGQUIT), the way out gives standard error back and shows its last words.
// Where the library starts and lives, they are dropped.
TEST_F(Pty, ALibrarysLastWordsWhileStandardErrorIsLentAreShown) {
    for (const int sig : {SIGABRT, SIGQUIT, 0}) {
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        const pid_t pid = Child(slave_, [&](TerminalConsole&) {
            dup2(err[1], 2);
            {
                const LentStandardError lent;
                const std::string_view words = "Not enough memory\n";
                [[maybe_unused]] const ssize_t n = write(2, words.data(), words.size());
                if (sig != 0) raise(sig);
            }
            [[maybe_unused]] const ssize_t n = write(2, "after\n", 6);
        });
        close(err[1]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string said = Drain(err[0], 200);
        close(err[0]);
        if (sig != 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            EXPECT_NE(said.find("Not enough memory\n"), std::string::npos) << "signal " << sig << ": " << said;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(said, "after\n");
        }
        termios after{};
        ASSERT_EQ(tcgetattr(slave_, &after), 0);
        EXPECT_TRUE(SameMode(before_, after)) << "signal " << sig;
    }
}

// Ctrl-Z (and a SIGTSTP from outside) stop with the terminal restored; the
// continue puts raw mode back and redraws the line being edited.
TEST_F(Pty, StopRestoresContinueReturnsAndRedraws) {
    for (const bool byKey : {true, false}) {
        const pid_t pid = Child(slave_, [](TerminalConsole& console) {
            KeyBuffer keys;
            console.WriteText("KIVO-Siteswap : ");
            const std::optional<Cp437Text> line =
                console.ReadLine(keys, [&] { console.PollInput(keys); });
            // leave through the destructor, as the program does
            throw ProgramExit{line && *line == "53" ? 0 : 1};
        });
        ASSERT_TRUE(WaitForMode(slave_, true));
        Send(master_, "5");
        EXPECT_EQ(Drain(master_), "KIVO-Siteswap : 5");
        if (byKey) Send(master_, "\x1a");
        else kill(pid, SIGTSTP);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << status;
        termios stopped{};
        ASSERT_EQ(tcgetattr(slave_, &stopped), 0);
        EXPECT_TRUE(SameMode(before_, stopped)) << "by key " << byKey;
        kill(pid, SIGCONT);
        EXPECT_TRUE(WaitForMode(slave_, true));
        EXPECT_EQ(Drain(master_), "\r\x1b[KKIVO-Siteswap : 5");
        Send(master_, "3\r");
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(WaitForMode(slave_, false));
        (void)Drain(master_, 20);
    }
}

// --- pipes: no terminal on either side ---------------------------------------

class Pipes : public test::ConsolePipes {
protected:
    void EndInput() {
        close(in_[1]);
        in_[1] = -1;
    }
    std::optional<Cp437Text> ReadLine() {
        return console_->ReadLine(keys_, [this] { console_->PollInput(keys_); });
    }
    std::string Output() {
        console_->Flush();
        return Drain(out_[0], 20);
    }
};

TEST_F(Pipes, LinesUntilTheEndThenNothing) {
    EXPECT_FALSE(console_->InputIsTerminal());
    Type("531\r\n\n\xc3\xa5\x86\n3");
    EndInput();
    EXPECT_EQ(ReadLine().value_or("?"), "531");
    EXPECT_EQ(ReadLine().value_or("?"), "");
    EXPECT_EQ(ReadLine().value_or("?"), "\x86\x86");  // UTF-8 and a plain CP437 byte
    EXPECT_FALSE(ReadLine().has_value());            // the last line has no Enter
    EXPECT_TRUE(console_->InputEnded());
    EXPECT_FALSE(ReadLine().has_value());
    EXPECT_EQ(Output(), "531\n\n\xc3\xa5\xc3\xa5\n3");
}

TEST_F(Pipes, PlainOutput) {
    console_->ClearScreen();
    console_->WriteText("Good luck...");
    console_->WriteLineEnd();
    EXPECT_EQ(Output(), "Good luck...\n");
}

TEST_F(Pipes, WaitReturnsAtTheEnd) {
    EndInput();
    console_->WaitInput(keys_, milliseconds(-1));
    EXPECT_TRUE(console_->InputEnded());
    console_->WaitInput(keys_, milliseconds(-1));
    EXPECT_TRUE(keys_.Empty());
}

TEST_F(Pipes, WaitWithATimeoutReturnsEmptyHanded) {
    console_->WaitInput(keys_, milliseconds(20));
    EXPECT_TRUE(keys_.Empty());
    EXPECT_FALSE(console_->InputEnded());
}

TEST_F(Pipes, LoneEscAtTheEndIsEsc) {
    Type("\x1b");
    EndInput();
    console_->WaitInput(keys_, milliseconds(-1));
    EXPECT_EQ(Take(keys_), (std::vector<int>{27}));
}

TEST_F(Pipes, CtrlCEndsInItsTurn) {
    Type("7\x03");
    EndInput();
    try {
        console_->PollInput(keys_);
        ADD_FAILURE() << "no exit";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, 130);
    }
    EXPECT_EQ(Take(keys_), (std::vector<int>{'7'}));
}

TEST_F(Pipes, ALongFileWaitsForRoom) {
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += std::to_string(i) + "\n";
    Type(lines);
    EndInput();
    for (int i = 0; i < 300; ++i) ASSERT_EQ(ReadLine().value_or("?"), std::to_string(i));
    EXPECT_FALSE(ReadLine().has_value());
}

}  // namespace
}  // namespace kivo
