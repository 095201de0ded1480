// The console's part of the host's one wait: input is read only where the
// wait flagged it, what was decoded earlier reaches the buffer regardless,
// and a lone ESC gives the wait its deadline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_console.hpp"
#include "support/console_pipes.hpp"

namespace kivo {
namespace {

using ConsoleWait = test::ConsolePipes;

TEST_F(ConsoleWait, ReadsTheInputOnlyWhereFlagged) {
    Type("ab");
    EXPECT_EQ(console_->InputWaitFd(), in_[0]);
    console_->TakeInput(keys_, ReadySources{});
    EXPECT_TRUE(Keys().empty());
    const ReadySources ready = WaitForSources({console_->InputWaitFd(), console_->WakeFd(), -1}, std::nullopt);
    ASSERT_TRUE(ready.input);
    console_->TakeInput(keys_, ready);
    EXPECT_EQ(Keys(), (std::vector<int>{'a', 'b'}));
}

TEST_F(ConsoleWait, ALoneEscSetsTheDeadlineAndCountsWhenItPasses) {
    EXPECT_FALSE(console_->InputDeadline());
    Type("\x1b");
    console_->TakeInput(keys_, ReadySources{true, false, false});
    EXPECT_TRUE(Keys().empty());
    const WaitDeadline deadline = console_->InputDeadline();
    ASSERT_TRUE(deadline);
    // nothing more comes: the wait ends at the deadline, and the ESC is a key
    const ReadySources ready = WaitForSources({console_->InputWaitFd(), console_->WakeFd(), -1}, deadline);
    EXPECT_FALSE(ready.Any());
    console_->TakeInput(keys_, ready);
    EXPECT_EQ(Keys(), (std::vector<int>{27}));
    EXPECT_FALSE(console_->InputDeadline());
}

TEST_F(ConsoleWait, EndedInputIsNoSourceAnyMore) {
    close(in_[1]);
    in_[1] = -1;
    const ReadySources ready = WaitForSources({console_->InputWaitFd(), console_->WakeFd(), -1}, std::nullopt);
    ASSERT_TRUE(ready.input);
    console_->TakeInput(keys_, ready);
    EXPECT_TRUE(console_->InputEnded());
    EXPECT_EQ(console_->InputWaitFd(), -1);
}

TEST_F(ConsoleWait, KeysWaitingForRoomNeedNoLookButReachTheBuffer) {
    // more keys than the buffer holds, from a pipe: the rest waits decoded
    Type(std::string(100, 'x'));
    console_->TakeInput(keys_, ReadySources{true, false, false});
    EXPECT_EQ(console_->InputWaitFd(), -1);
    const std::size_t first = Keys().size();
    ASSERT_GT(first, 0u);
    ASSERT_LT(first, 100u);
    std::size_t total = first;
    for (int i = 0; i < 100 && total < 100; ++i) {
        console_->TakeInput(keys_, ReadySources{});
        total += Keys().size();
    }
    EXPECT_EQ(total, 100u);
    EXPECT_EQ(console_->InputWaitFd(), in_[0]);
}

}  // namespace
}  // namespace kivo
