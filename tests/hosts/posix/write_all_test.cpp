// The one write loop: everything arrives through partial writes into a pipe
// that someone made non-blocking; a pipe that stays full or has no reader
// ends it with false, after the stall, instead of spinning or hanging.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "hosts/posix/write_all.hpp"

namespace kivo {
namespace {

class WriteAllPipe : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(fds_), 0);
        ASSERT_EQ(::fcntl(fds_[1], F_SETFL, O_NONBLOCK), 0);
        previous_ = ::signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override {
        for (int& fd : fds_)
            if (fd >= 0) ::close(fd);
        ::signal(SIGPIPE, previous_);
    }
    int fds_[2] = {-1, -1};
    void (*previous_)(int) = nullptr;
};

TEST_F(WriteAllPipe, EverythingArrivesThroughAFullNonBlockingPipe) {
    // four times what a pipe holds, read slowly on the other end
    std::string bytes(256 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    std::string got;
    std::thread reader([&] {
        char chunk[10000];
        for (ssize_t n; (n = ::read(fds_[0], chunk, sizeof chunk)) > 0;) {
            got.append(chunk, static_cast<std::size_t>(n));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    EXPECT_TRUE(WriteAll(fds_[1], bytes));
    ::close(fds_[1]);
    fds_[1] = -1;
    reader.join();
    EXPECT_TRUE(got == bytes) << got.size() << " of " << bytes.size() << " bytes arrived";
}

TEST_F(WriteAllPipe, AFullPipeOrOneWithoutReaderEndsTheWrite) {
    const std::string lot(256 * 1024, 'x');
    EXPECT_FALSE(WriteAll(fds_[1], lot, 20)) << "nobody reads: full for good";
    ::close(fds_[0]);
    fds_[0] = -1;
    EXPECT_FALSE(WriteAll(fds_[1], "x"));
    EXPECT_EQ(errno, EPIPE) << "the reason is left for the caller";
    EXPECT_TRUE(WriteAll(fds_[1], "")) << "nothing to write is no failure";
}

}  // namespace
}  // namespace kivo
