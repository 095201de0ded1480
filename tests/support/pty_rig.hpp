// A terminal console on a pseudo-terminal of 80 x 25, for the tests that type
// at it and read what it writes.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "hosts/common/key_buffer.hpp"
#include "hosts/terminal/terminal_console.hpp"

namespace kivo::test {

// Everything that arrives on fd within `ms` of quiet.
inline std::string Drain(int fd, int ms = 100) {
    std::string got;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, ms) <= 0) return got;
        char bytes[4096];
        const ssize_t n = read(fd, bytes, sizeof bytes);
        if (n <= 0) return got;
        got.append(bytes, static_cast<std::size_t>(n));
    }
}

// The pseudo-terminal, its mode before the console took it (before_), and a
// console on it once Open is called.
class PtyRig : public ::testing::Test {
protected:
    void SetUp() override {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
        ASSERT_EQ(tcgetattr(slave_, &before_), 0);
        setenv("TERM", "xterm", 1);
    }
    void TearDown() override {
        console_.reset();
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    void Open() {
        console_ = std::make_unique<TerminalConsole>(slave_, slave_);
        (void)Drain(master_, 20);
    }

    int master_ = -1;
    int slave_ = -1;
    termios before_{};
    KeyBuffer keys_;
    std::unique_ptr<TerminalConsole> console_;
};

}  // namespace kivo::test
