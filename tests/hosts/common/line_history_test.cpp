// The pattern history's text: what is read back from a store, and how the
// entries are written to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/common/line_history.hpp"

namespace kivo {
namespace {

TEST(HistoryText, OnlyWhatCouldHaveBeenTyped) {
    // empty lines, control codes and characters without a CP437 byte go;
    // a line longer than the prompt takes is cut
    EXPECT_EQ(ParseHistory("531\n\n\t4\x1b[A41\r\n\xe2\x82\xac" "3\n\xff" "5\n" + std::string(130, '7')),
              (std::vector<Cp437Text>{"531", "4[A41", "3", "5", std::string(126, '7')}));
    EXPECT_EQ(FormatHistory({"531", "\x94"}), "531\n\xc3\xb6\n");
}

}  // namespace
}  // namespace kivo
