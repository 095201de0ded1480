// The page's link with the jugglers' notation: notation=standard chooses it,
// anything else leaves the program's own language.
#include <gtest/gtest.h>

#include "hosts/web/start_link.hpp"

namespace kivo {
namespace {

TEST(NotationLink, NotationStandardChoosesTheJugglersNotation) {
    struct Case {
        const char* hash;
        const char* query;
        const char* pattern;
        bool standard;
    };
    const Case cases[] = {
        {"#(4,2x)*", "?notation=standard", "(4,2x)*", true},
        {"", "?pattern=%5B32%5D1&notation=standard", "[32]1", true},
        {"", "?notation=standard", "", true},  // the prompt reads the notation, no pattern given
        {"#531", "?notation=kivo", "531", false},
        {"#531", "?notation=Standard", "531", false},
        {"#531", "?notation", "531", false},
        {"#531", "", "531", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hash) + c.query);
        const StartLink link = ParseStartLink(c.hash, c.query);
        EXPECT_EQ(link.pattern, c.pattern);
        EXPECT_EQ(link.notation == Notation::Standard, c.standard);
    }
}

}  // namespace
}  // namespace kivo
