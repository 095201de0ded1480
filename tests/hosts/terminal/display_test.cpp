// The terminal display on a console whose output is a packet socket, so that
// every write arrives as one message: what Enter, Present and Leave write, the
// restore path of signals, and a continue after a stop.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_display.hpp"
#include "hosts/terminal/terminal_restore.hpp"

namespace kivo {
namespace {

class DisplayOnSocket : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds_), 0);
        ASSERT_EQ(fcntl(fds_[0], F_SETFL, O_NONBLOCK), 0);
        nullIn_ = open("/dev/null", O_RDONLY);
        console_ = std::make_unique<TerminalConsole>(nullIn_, fds_[1]);
        display_ = MakeTerminalDisplay(*console_, CellColours::TrueColour);
        (void)Writes();  // whatever the console itself wrote on opening
    }
    void TearDown() override {
        display_.reset();
        console_.reset();
        close(fds_[0]);
        close(fds_[1]);
        close(nullIn_);
    }
    // The writes made since the last call, one string each.
    std::vector<std::string> Writes() {
        std::vector<std::string> writes;
        char buffer[1 << 17];
        for (;;) {
            const ssize_t n = recv(fds_[0], buffer, sizeof buffer, 0);
            if (n <= 0) break;
            writes.emplace_back(buffer, static_cast<std::size_t>(n));
        }
        return writes;
    }
    static std::size_t Count(const std::string& text, std::string_view what) {
        std::size_t count = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
        return count;
    }

    int fds_[2] = {-1, -1};
    int nullIn_ = -1;
    std::unique_ptr<TerminalConsole> console_;
    std::unique_ptr<Display> display_;
};

TEST_F(DisplayOnSocket, EnterPresentLeave) {
    EXPECT_FALSE(display_->ProvidesKeys());
    display_->Enter();
    EXPECT_EQ(Writes(), std::vector<std::string>{std::string(kTerminalScreenEnter)});

    FrameBuffer frame;
    frame.pixels[20 * 320 + 7] = 15;
    display_->Present(frame);
    std::vector<std::string> writes = Writes();
    ASSERT_EQ(writes.size(), 1u) << "a frame is one write";
    EXPECT_EQ(Count(writes[0], "\x1b[2J"), 1u);
    // the console's size when it cannot tell: the picture and its margins, every cell once
    EXPECT_EQ(Count(writes[0], "\xE2\x96\x80") + Count(writes[0], " "), std::size_t{80 * 25});

    display_->Present(frame);
    EXPECT_TRUE(Writes().empty()) << "an unchanged frame writes nothing";

    frame.pixels[100 * 320 + 100] = 4;
    display_->Present(frame);
    writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(Count(writes[0], "\x1b[2J"), 0u);
    EXPECT_EQ(Count(writes[0], "\xE2\x96\x80"), 1u);

    display_->Leave();
    EXPECT_EQ(Writes(), std::vector<std::string>{std::string(kTerminalScreenLeave)});
    display_->Present(frame);
    EXPECT_TRUE(Writes().empty()) << "nothing is drawn outside the graphics mode";

    // entering again redraws the whole picture
    display_->Enter();
    display_->Present(frame);
    writes = Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(Count(writes[1], "\x1b[2J"), 1u);
    display_->Leave();
}

TEST_F(DisplayOnSocket, StopAndContinueLeaveAndRedraw) {
    // the restore path does nothing while no display is entered
    RestoreTerminal();
    ResumeTerminal();
    EXPECT_TRUE(Writes().empty());

    FrameBuffer frame;
    frame.pixels[0] = 15;
    display_->Enter();
    display_->Present(frame);
    (void)Writes();

    // a stop (or any way out) leaves the screen once
    RestoreTerminal();
    EXPECT_EQ(Writes(), std::vector<std::string>{std::string(kTerminalScreenLeave)});
    RestoreTerminal();
    EXPECT_TRUE(Writes().empty());

    // the continue enters it again, and the next frame is drawn whole
    ResumeTerminal();
    EXPECT_EQ(Writes(), std::vector<std::string>{std::string(kTerminalScreenEnter)});
    ResumeTerminal();
    EXPECT_TRUE(Writes().empty());
    display_->Present(frame);
    const std::vector<std::string> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(Count(writes[0], "\x1b[2J"), 1u);

    display_->Leave();
    (void)Writes();
    RestoreTerminal();
    ResumeTerminal();
    EXPECT_TRUE(Writes().empty()) << "after Leave the restore path has nothing to undo";
}

TEST_F(DisplayOnSocket, DestroyedWhileEnteredLeavesTheScreen) {
    display_->Enter();
    (void)Writes();
    display_.reset();
    EXPECT_EQ(Writes(), std::vector<std::string>{std::string(kTerminalScreenLeave)});
    RestoreTerminal();
    EXPECT_TRUE(Writes().empty());
}

// The character set is asked of the C library for the locale the environment
// names, not read off the name: C and POSIX have none after a dot and are
// ASCII all the same.
TEST(LocaleCharacterSet, AsTheLibraryReportsIt) {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        unsetenv(name);
    }
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    // a Latin-1 locale of the test's own, where the system can make one
    char folder[] = "/tmp/kivo-locale-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string made = std::string(folder) + "/en_US.ISO-8859-1";
    const bool latin1 = std::system(("localedef -i en_US -f ISO-8859-1 " + made + " >/dev/null 2>&1").c_str()) == 0;
    const struct {
        const char* variable;
        const char* value;
        const char* expected;
    } cases[] = {
        {"LANG", "C", "ANSI_X3.4-1968"},
        {"LANG", "POSIX", "ANSI_X3.4-1968"},
        {"LC_ALL", "C", "ANSI_X3.4-1968"},
        {"LANG", "C.UTF-8", "UTF-8"},
        {"LC_CTYPE", "C.UTF-8", "UTF-8"},
        {nullptr, nullptr, "ANSI_X3.4-1968"},          // nothing named: the C locale
        // not installed: what its name says, or nothing known
        {"LANG", "xx_YY.ISO-8859-15@euro", "ISO-8859-15"},
        {"LANG", "xx_YY", ""},
    };
    for (const auto& c : cases) {
        if (c.variable) setenv(c.variable, c.value, 1);
        EXPECT_EQ(LocaleCharacterSet(), c.expected) << (c.value ? c.value : "(none)");
        if (c.variable) unsetenv(c.variable);
    }
    // the first of LC_ALL, LC_CTYPE and LANG that is set decides
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "POSIX", 1);
    EXPECT_EQ(LocaleCharacterSet(), "ANSI_X3.4-1968");
    unsetenv("LC_ALL");
    unsetenv("LANG");
    if (latin1) {
        setenv("LOCPATH", folder, 1);
        setenv("LANG", "en_US.ISO-8859-1", 1);
        EXPECT_EQ(LocaleCharacterSet(), "ISO-8859-1");
        unsetenv("LANG");
        unsetenv("LOCPATH");
    }
    std::system(("rm -rf " + std::string(folder)).c_str());
    // the question leaves the program's locale as it was
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
    for (std::size_t i = 0; i < saved.size(); ++i)
        if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
    if (!latin1) GTEST_SKIP() << "localedef made no Latin-1 locale here: that case is not run";
}

}  // namespace
}  // namespace kivo
