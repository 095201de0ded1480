// The host's one wait: it reports exactly the sources that have something
// (or have hung up), and a deadline already passed only looks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "hosts/posix/waiter.hpp"

namespace kivo {
namespace {

struct Pipe {
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void Put() { EXPECT_EQ(write(fds[1], "k", 1), 1); }
    void HangUp() {
        close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

TEST(Waiter, ReportsOnlyTheSourcesThatHaveSomething) {
    struct Case {
        bool input, wake, display;
    };
    for (const Case& c : {Case{true, false, false}, Case{false, true, false}, Case{false, false, true},
                          Case{true, false, true}, Case{true, true, true}}) {
        Pipe input, wake, display;
        if (c.input) input.Put();
        if (c.wake) wake.Put();
        if (c.display) display.Put();
        // forever: it must return on what is there
        const ReadySources ready = WaitForSources({input.fds[0], wake.fds[0], display.fds[0]}, std::nullopt);
        EXPECT_EQ(ready.input, c.input);
        EXPECT_EQ(ready.wake, c.wake);
        EXPECT_EQ(ready.display, c.display);
    }
}

TEST(Waiter, AHungUpSourceIsReported) {
    Pipe input, wake;
    input.HangUp();
    const ReadySources ready = WaitForSources({input.fds[0], wake.fds[0], -1}, std::nullopt);
    EXPECT_TRUE(ready.input);
    EXPECT_FALSE(ready.wake);
}

TEST(Waiter, APassedDeadlineOnlyLooks) {
    Pipe input, wake;
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(5);
    EXPECT_FALSE(WaitForSources({input.fds[0], wake.fds[0], -1}, past).Any());
    wake.Put();
    const ReadySources ready = WaitForSources({input.fds[0], wake.fds[0], -1}, past);
    EXPECT_TRUE(ready.wake);
    EXPECT_FALSE(ready.input);
}

TEST(Waiter, SourcesLeftOutAreNeitherWaitedOnNorReported) {
    Pipe input;
    input.Put();
    // only the deadline: the readable input is not one of the sources
    const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    EXPECT_FALSE(WaitForSources({-1, -1, -1}, soon).Any());
    // forever on nothing returns at once
    EXPECT_FALSE(WaitForSources({-1, -1, -1}, std::nullopt).Any());
}

TEST(Waiter, EarlierDeadline) {
    const auto now = std::chrono::steady_clock::now();
    const auto later = now + std::chrono::seconds(1);
    EXPECT_EQ(EarlierDeadline(now, later), now);
    EXPECT_EQ(EarlierDeadline(later, now), now);
    EXPECT_EQ(EarlierDeadline(std::nullopt, later), later);
    EXPECT_EQ(EarlierDeadline(now, std::nullopt), now);
    EXPECT_FALSE(EarlierDeadline(std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace kivo
