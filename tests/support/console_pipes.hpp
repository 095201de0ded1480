// A terminal console over two pipes, no terminal on either side: the test
// types into its input and reads what it wrote from the other end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "hosts/common/key_buffer.hpp"
#include "hosts/terminal/terminal_console.hpp"

namespace kivo::test {

class ConsolePipes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(in_), 0);
        ASSERT_EQ(pipe(out_), 0);
        console_ = std::make_unique<TerminalConsole>(in_[0], out_[1]);
    }
    void TearDown() override {
        console_.reset();
        for (int fd : {in_[0], in_[1], out_[0], out_[1]})
            if (fd >= 0) close(fd);
    }
    void Type(const std::string& bytes) {
        ASSERT_EQ(write(in_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the keyboard buffer holds, popped, the codes as numbers.
    std::vector<int> Keys() {
        std::vector<int> codes;
        while (auto code = keys_.Pop()) codes.push_back(*code);
        return codes;
    }

    int in_[2] = {-1, -1};
    int out_[2] = {-1, -1};
    KeyBuffer keys_;
    std::unique_ptr<TerminalConsole> console_;
};

}  // namespace kivo::test
