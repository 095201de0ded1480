// The terminal display on a console whose output is a packet socket, so that
// every write arrives as one message: what Enter, Present and Leave write, the
// restore path of signals, and a continue after a stop.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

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
    const CellPicture picture = FitPicture(80, 25);  // the console's size when it cannot tell
    EXPECT_EQ(Count(writes[0], "\xE2\x96\x80") + Count(writes[0], " "),
              static_cast<std::size_t>(picture.columns * picture.rows));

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

}  // namespace
}  // namespace kivo
