// Siteswap states: the landing schedule before each throw, ground and
// excited, prime, and the shortest transitions, checked by walking them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pattern/siteswap_states.hpp"

namespace kivo {
namespace {

std::vector<int> Throws(std::string_view digits) { return PlainThrows(digits).value(); }

TEST(SiteswapStates, TableOfPatterns) {
    const struct {
        const char* pattern;
        const char* state;       // before the first throw, as written
        bool startsFromGround;   // as written
        bool groundPattern;      // some rotation does
        bool prime;
        const char* listed;      // the rotation the generator shows
    } cases[] = {
        {"3", "111", true, true, true, "3"},
        {"0", "0", true, true, true, "0"},
        {"441", "111", true, true, true, "441"},
        {"414", "1101", false, true, true, "441"},
        {"144", "1011", false, true, true, "441"},
        {"51", "1101", false, false, true, "51"},
        {"15", "10101", false, false, true, "51"},
        {"423", "111", true, true, false, "423"},
        {"342", "111", true, true, false, "423"},  // both start from the ground state: the higher is shown
        {"234", "1101", false, true, false, "423"},
        {"333", "111", true, true, false, "333"},
        {"4413", "111", true, true, false, "4413"},
        {"6316131", "111", true, true, true, "6316131"},
        {"450", "1101", false, false, true, "504"},
        {"55500", "111", true, true, true, "55500"},
        {"55050", "1101", false, false, true, "55050"},  // no rotation starts from 111
        {"50550", "1011", false, false, true, "55050"},
        {"4.", "101", false, false, true, "40"},
        {"!5M1", "1101", false, false, true, "51"},  // modifiers do not change when a ball lands
        {"97531", "11111", true, true, true, "97531"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::vector<int> throws = Throws(c.pattern);
        ASSERT_TRUE(IsSiteswap(throws));
        EXPECT_EQ(StateText(StateBeforeFirstThrow(throws)), c.state);
        EXPECT_EQ(StartsFromGround(throws), c.startsFromGround);
        EXPECT_EQ(IsGroundPattern(throws), c.groundPattern);
        EXPECT_EQ(IsPrime(throws), c.prime);
        EXPECT_EQ(ThrowText(Rotated(throws, ListedRotation(throws))), c.listed);
    }
}

TEST(SiteswapStates, WalkAndTheStatePassedTwice) {
    // 4413: 111 -4-> 1101 -4-> 1011 -1-> 111 -3-> 111
    // (bit 0 is the next beat: 1101 is 0b1011)
    EXPECT_EQ(StateWalk(Throws("4413")), (std::vector<LandingState>{0b111, 0b1011, 0b1101, 0b111}));
    EXPECT_EQ(FirstRepeatedState(Throws("4413")), (RepeatedLandingState{0b111, 0, 3}));
    EXPECT_EQ(FirstRepeatedState(Throws("633")), std::nullopt);
    // 52512: 111 -5-> 11001 -2-> 1101 -5-> 10101 -1-> 1101
    EXPECT_EQ(FirstRepeatedState(Throws("52512")), (RepeatedLandingState{0b1011, 2, 4}));
    const std::optional<RepeatedLandingState> twice = FirstRepeatedState(Throws("531531"));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->firstThrow, 0u);
    EXPECT_EQ(twice->secondThrow, 3u);
}

TEST(SiteswapStates, ThrowRules) {
    EXPECT_EQ(ThrowFrom(0b111, 3), LandingState{0b111});
    EXPECT_EQ(ThrowFrom(0b111, 4), LandingState{0b1011});
    EXPECT_EQ(ThrowFrom(0b111, 2), std::nullopt);  // a ball is already due there
    EXPECT_EQ(ThrowFrom(0b110, 0), LandingState{0b11});
    EXPECT_EQ(ThrowFrom(0b110, 3), std::nullopt);  // no ball to throw
    EXPECT_EQ(ThrowFrom(0b111, 0), std::nullopt);  // a ball that must be thrown
    EXPECT_EQ(ThrowFrom(0b1, 1), LandingState{0b1});
}

TEST(SiteswapStates, ReadingAndValidity) {
    EXPECT_EQ(PlainThrows("S3.!5"), (std::vector<int>{3, 0, 5}));
    EXPECT_EQ(PlainThrows("3+3"), std::nullopt);
    EXPECT_EQ(PlainThrows("5X1"), std::nullopt);
    EXPECT_EQ(PlainThrows("SM"), std::nullopt);
    for (const char* valid : {"3", "531", "441", "6316131", "0", "40", "97531"}) EXPECT_TRUE(IsSiteswap(Throws(valid))) << valid;
    for (const char* invalid : {"543", "32", "63", "513", "30"}) EXPECT_FALSE(IsSiteswap(Throws(invalid))) << invalid;
}

// Walks the throws from `from` and says where they end, or nothing where a
// throw cannot be made.
std::optional<LandingState> Walk(LandingState from, const std::vector<int>& throws) {
    std::optional<LandingState> at = from;
    for (const int height : throws) {
        if (!at) break;
        at = ThrowFrom(*at, height);
    }
    return at;
}

// Whether any `length` throws of 0 to 9 lead from one state to the other:
// every sequence tried.
bool AnyOfLength(LandingState from, LandingState to, int length) {
    std::vector<int> throws(static_cast<std::size_t>(length), 0);
    for (;;) {
        if (Walk(from, throws) == to) return true;
        std::size_t digit = 0;
        while (digit < throws.size() && throws[digit] == 9) throws[digit++] = 0;
        if (digit == throws.size()) return false;
        ++throws[digit];
    }
}

TEST(SiteswapStates, ShortestTransitionsWalkAndAreShortest) {
    const char* patterns[] = {"3", "51", "414", "450", "423", "234", "52512", "7131", "15", "4", "53", "71", "633", "8040"};
    for (const char* a : patterns) {
        for (const char* b : patterns) {
            const std::vector<int> fromThrows = Throws(a);
            const std::vector<int> toThrows = Throws(b);
            const LandingState from = StateBeforeFirstThrow(fromThrows);
            const LandingState to = StateBeforeFirstThrow(toThrows);
            const std::optional<std::vector<int>> way = ShortestTransition(from, to);
            if (SiteswapBalls(fromThrows) != SiteswapBalls(toThrows)) {
                EXPECT_EQ(way, std::nullopt) << a << " to " << b;
                continue;
            }
            ASSERT_TRUE(way) << a << " to " << b;
            EXPECT_EQ(Walk(from, *way), to) << a << " to " << b << ": " << ThrowText(*way);
            for (int shorter = 0; shorter < static_cast<int>(way->size()); ++shorter) {
                EXPECT_FALSE(AnyOfLength(from, to, shorter)) << a << " to " << b << " in " << shorter;
            }
        }
    }
}

TEST(SiteswapStates, TransitionTiesAndLimits) {
    // into 51 from the cascade: one throw of 4; back out: a 2
    // (1101 is 0b1011: bit 0 is the next beat)
    EXPECT_EQ(ShortestTransition(0b111, 0b1011), (std::vector<int>{4}));
    EXPECT_EQ(ShortestTransition(0b1011, 0b111), (std::vector<int>{2}));
    EXPECT_EQ(ShortestTransition(0b111, 0b111), std::vector<int>{});
    // 111 to 10101: 45 and 63 both take two throws: the lower in digit order
    EXPECT_EQ(ShortestTransition(0b111, 0b10101), (std::vector<int>{4, 5}));
    // a state that needs a higher throw than allowed
    EXPECT_EQ(ShortestTransition(0b111, 0b10101, 3), std::nullopt);
    EXPECT_EQ(ShortestTransition(0b111, 0b1111), std::nullopt);
}

}  // namespace
}  // namespace kivo
