#include "siteswap/pattern_states.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "siteswap/juggling_pattern.hpp"
#include "siteswap/jugglers_notation.hpp"

namespace kivo {
namespace {

// A pattern of pairs from (left weight, left crosses, right weight, right crosses).
JugglingPattern Pairs(const std::vector<std::array<int, 4>>& pairs) {
    JugglingPattern pattern;
    pattern.timing = Timing::Pairs;
    pattern.period = static_cast<int>(pairs.size()) * 2;
    for (const auto& p : pairs) {
        Beat both;
        for (int side = 0; side < 2; ++side) {
            const int weight = p[static_cast<std::size_t>(side * 2)];
            if (weight == 0) continue;
            const bool crosses = p[static_cast<std::size_t>(side * 2 + 1)] != 0;
            both.throws.push_back(Throw{weight, static_cast<std::uint8_t>(side),
                                        static_cast<std::uint8_t>(crosses ? 1 - side : side)});
            pattern.maxWeight = std::max(pattern.maxWeight, weight);
        }
        pattern.beats.push_back(both);
        pattern.beats.push_back(Beat{});
    }
    return pattern;
}

// The state by brute force: play the cycle for many cycles, throw by throw,
// and count, at the first beat of a late cycle, the landings still to come of
// the throws made before it (by beat offset and by lane).
std::string BruteState(const JugglingPattern& pattern, int at = 0) {
    const int cycle = static_cast<int>(pattern.beats.size());
    const int laps = pattern.maxWeight / cycle + 3;
    const int now = laps * cycle + at;
    std::map<std::pair<int, int>, int> due;  // (beats ahead, lane)
    for (int beat = 0; beat < now; ++beat) {
        for (const Throw& t : pattern.beats[static_cast<std::size_t>(beat % cycle)].throws) {
            const int lands = beat + t.weight;
            if (lands < now) continue;
            const int lane = pattern.timing == Timing::Pairs ? t.catchHand : 0;
            ++due[{lands - now, lane}];
        }
    }
    const int step = pattern.timing == Timing::Pairs ? 2 : 1;
    const int lanes = pattern.timing == Timing::Pairs ? 2 : 1;
    int last = -1;
    for (const auto& [key, n] : due) last = std::max(last, key.first);
    std::string text;
    if (lanes == 1 && last < 0) return "0";
    for (int ahead = 0; ahead <= std::max(last, 0); ahead += step) {
        if (lanes == 1) {
            text += WeightCharacter(due[{ahead, 0}]);
        } else {
            text += "(" + std::string(1, WeightCharacter(due[{ahead, 0}])) + "," +
                    std::string(1, WeightCharacter(due[{ahead, 1}])) + ")";
        }
    }
    return text;
}

TEST(PatternStates, StateBeforeTheFirstThrowIsTheLandingsStillToCome) {
    const std::vector<JugglingPattern> patterns = {
        PlainSiteswapPattern({5, 3, 1}),  PlainSiteswapPattern({4, 4, 1}), PlainSiteswapPattern({11, 9, 7, 5, 3, 1}),
        PlainSiteswapPattern({4, 5, 0}),  PlainSiteswapPattern({3}),       PlainSiteswapPattern({6, 0, 0}),
        Pairs({{4, 0, 2, 1}, {2, 1, 4, 0}}), Pairs({{6, 1, 4, 0}, {4, 0, 6, 1}}), Pairs({{4, 0, 4, 0}}),
        Pairs({{4, 1, 2, 1}}),
    };
    for (const JugglingPattern& pattern : patterns) {
        EXPECT_EQ(StateText(StateBeforeFirst(pattern)), BruteState(pattern)) << StepsText(PeriodSteps(pattern), StateLanes(pattern));
    }
}

// Read from the jugglers' notation: the state, ground or excited, and prime,
// each judged by the brute force's states at every throwing time of a period
// (the ground state written out by hand: the balls due as early as they can).
TEST(PatternStates, TheNotationsStatesAgreeWithTheBruteForce) {
    const struct {
        const char* written;
        const char* ground;
    } cases[] = {{"b97531", "111111"}, {"(4,2x)*", "(1,1)(1,0)"}, {"[43]14", "1111"},  {"(6x,4)*", "(1,1)(1,1)(1,0)"},
                 {"531", "111"},       {"(4,4)", "(1,1)(1,1)"},   {"[33]33", "111"},   {"(4,2x)(2x,4)", "(1,1)(1,0)"},
                 {"[54]24", "11111"},  {"(4x,2x)", "(1,1)(1,0)"},  {"7131", "1111"}, {"([44],[44])*", "(1,1)(1,1)(1,1)(1,1)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const NotationReading reading = ReadNotation(c.written);
        ASSERT_EQ(reading.verdict, NotationVerdict::Valid) << reading.message;
        const JugglingPattern& pattern = reading.pattern;
        EXPECT_EQ(StateText(StateBeforeFirst(pattern)), BruteState(pattern));
        std::vector<std::string> walk;
        const int step = pattern.timing == Timing::Pairs ? 2 : 1;
        for (int at = 0; at < pattern.period; at += step) walk.push_back(BruteState(pattern, at));
        std::vector<std::string> model;
        for (const PatternState& state : StateWalk(pattern)) model.push_back(StateText(state));
        EXPECT_EQ(model, walk);
        EXPECT_EQ(StartsFromGround(pattern), walk.front() == c.ground);
        EXPECT_EQ(IsGroundPattern(pattern), std::find(walk.begin(), walk.end(), c.ground) != walk.end());
        bool repeats = false;
        for (std::size_t i = 0; i < walk.size(); ++i)
            for (std::size_t j = i + 1; j < walk.size(); ++j) repeats = repeats || walk[i] == walk[j];
        EXPECT_EQ(IsPrime(pattern), !repeats);
    }
}

TEST(PatternStates, GroundExcitedAndPrime) {
    struct Case {
        JugglingPattern pattern;
        std::string state;
        bool ground;
        bool groundPattern;
        bool prime;
    };
    const std::vector<Case> cases = {
        {PlainSiteswapPattern({5, 3, 1}), "111", true, true, true},
        {PlainSiteswapPattern({4, 5, 0}), "1101", false, false, true},
        {PlainSiteswapPattern({2, 3, 4}), "1101", false, true, false},
        {PlainSiteswapPattern({4, 4, 1, 3}), "111", true, true, false},
        {PlainSiteswapPattern({11, 9, 7, 5, 3, 1}), "111111", true, true, true},
        // three balls in pairs: the left hand's extra ball is the ground state's
        {Pairs({{4, 0, 2, 0}}), "(1,1)(1,0)", true, true, true},
        {Pairs({{2, 0, 4, 0}}), "(1,1)(0,1)", false, false, true},
        {Pairs({{4, 0, 4, 0}}), "(1,1)(1,1)", true, true, true},
    };
    for (const Case& c : cases) {
        const std::string written = StepsText(PeriodSteps(c.pattern), StateLanes(c.pattern));
        EXPECT_EQ(StateText(StateBeforeFirst(c.pattern)), c.state) << written;
        EXPECT_EQ(StartsFromGround(c.pattern), c.ground) << written;
        EXPECT_EQ(IsGroundPattern(c.pattern), c.groundPattern) << written;
        EXPECT_EQ(IsPrime(c.pattern), c.prime) << written;
    }
}

TEST(PatternStates, ShownRotationIsTheHighestFromTheGroundState) {
    const auto shown = [](const JugglingPattern& p) {
        return StepsText(RotatedSteps(PeriodSteps(p), ShownRotation(p)), StateLanes(p));
    };
    EXPECT_EQ(shown(PlainSiteswapPattern({3, 4, 2})), "423");
    EXPECT_EQ(shown(PlainSiteswapPattern({4, 5, 0})), "504");
    EXPECT_EQ(shown(PlainSiteswapPattern({1, 5, 3})), "531");
    // (4,2x) after (2x,4) is excited; the other rotation is the ground state's
    EXPECT_EQ(shown(Pairs({{4, 0, 2, 1}, {2, 1, 4, 0}})), "(2x,4)(4,2x)");
}

TEST(PatternStates, ShortestTransitionsAreTheLowestOfTheShortest) {
    const auto text = [](const std::optional<std::vector<Step>>& steps, int lanes) {
        return steps ? (steps->empty() ? std::string("-") : StepsText(*steps, lanes)) : std::string("none");
    };
    const PatternState three = GroundState(1, 3);
    EXPECT_EQ(text(ShortestTransition(three, StateBeforeFirst(PlainSiteswapPattern({4, 5, 0})), 1, 9), 1), "4");
    EXPECT_EQ(text(ShortestTransition(StateBeforeFirst(PlainSiteswapPattern({4, 5, 0})), three, 1, 9), 1), "2");
    EXPECT_EQ(text(ShortestTransition(three, three, 1, 9), 1), "-");
    EXPECT_EQ(text(ShortestTransition(three, GroundState(1, 4), 1, 9), 1), "none");
    // in pairs: from the ground state of five balls into (6x,4)(4,6x)'s
    const JugglingPattern pairs = Pairs({{6, 1, 4, 0}, {4, 0, 6, 1}});
    const PatternState into = StateBeforeFirst(pairs);
    const auto there = ShortestTransition(GroundState(2, 5), into, 2, 6);
    ASSERT_TRUE(there.has_value());
    // every step found is a real step from the state before it
    PatternState at = GroundState(2, 5);
    for (const Step& step : *there) at = StateAfter(at, step, 2).value();
    EXPECT_EQ(at, into);
}

TEST(PatternStates, ClashNamesTheFirstBeatAndHandAndWhereTheBallsCameFrom) {
    // 432: the throws of beats 1, 2 and 3 all come down at beat 5, in the left hand
    const std::optional<Clash> clash = FirstClash(PlainSiteswapPattern({4, 3, 2}));
    ASSERT_TRUE(clash.has_value());
    EXPECT_EQ(clash->beat, 4);
    EXPECT_EQ(clash->hand, 0);
    EXPECT_EQ(clash->caught, 3);
    EXPECT_EQ(clash->thrown, 1);
    EXPECT_EQ(clash->fromBeats, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(FirstClash(PlainSiteswapPattern({5, 3, 1})).has_value());
    EXPECT_FALSE(FirstClash(Pairs({{4, 0, 2, 1}, {2, 1, 4, 0}})).has_value());
    EXPECT_TRUE(FirstClash(Pairs({{4, 0, 2, 0}, {2, 1, 4, 0}})).has_value());
}

TEST(PatternStates, StartingBallsAndCounts) {
    EXPECT_EQ(BallCount(PlainSiteswapPattern({5, 3, 1})), 3);
    EXPECT_EQ(StartingBalls(PlainSiteswapPattern({5, 3, 1})), (std::vector<int>{2, 1}));
    EXPECT_EQ(BallCount(Pairs({{4, 0, 2, 1}, {2, 1, 4, 0}})), 3);
    EXPECT_EQ(PlainWeights(PlainSiteswapPattern({4, 4, 1})), (std::vector<int>{4, 4, 1}));
    EXPECT_FALSE(PlainWeights(Pairs({{4, 0, 4, 0}})).has_value());
    EXPECT_EQ(WeightCharacter(11), 'b');
    EXPECT_EQ(WeightCharacter(33), '?');
}

// The general walk agrees with itself: a random valid siteswap's states,
// stepped one period by StateAfter, come back to the first.
TEST(PatternStates, AWalkOfOnePeriodComesBack) {
    std::mt19937 random(7);
    int checked = 0;
    for (int round = 0; round < 3000 && checked < 300; ++round) {
        std::vector<int> weights(1 + random() % 6);
        for (int& w : weights) w = static_cast<int>(random() % 12);
        const JugglingPattern pattern = PlainSiteswapPattern(weights);
        if (FirstClash(pattern)) continue;
        ++checked;
        PatternState at = StateBeforeFirst(pattern);
        const std::vector<PatternState> walk = StateWalk(pattern);
        const std::vector<Step> steps = PeriodSteps(pattern);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            ASSERT_EQ(at, walk[i]);
            at = StateAfter(at, steps[i], 1).value();
        }
        EXPECT_EQ(at, walk.front());
    }
    EXPECT_GT(checked, 100);
}

// With several balls a hand and two jugglers a state has millions of steps:
// the search finds what it can within its bounds and says when it gave up,
// instead of taking minutes and all the memory.
TEST(PatternStates, ATransitionSearchTooLargeGivesUpAndSaysSo) {
    const JugglingPattern passing = ReadNotation("<[33]|[33]>").pattern;
    bool gaveUp = true;
    const auto back = ShortestTransition(StateBeforeFirst(passing), GroundStateOf(passing), 1, 6, 2, &gaveUp);
    ASSERT_TRUE(back.has_value());
    EXPECT_FALSE(gaveUp);
    PatternState at = StateBeforeFirst(passing);
    for (const Step& step : *back) at = StateAfter(at, step, 1, 2).value();
    EXPECT_EQ(at, GroundStateOf(passing));
    const JugglingPattern wide = ReadNotation("([4444],[4444])").pattern;
    EXPECT_FALSE(ShortestTransition(GroundStateOf(wide), StateBeforeFirst(wide), 2, 9, 4, &gaveUp).has_value());
    EXPECT_TRUE(gaveUp);
    // a way that does not exist is no giving up
    EXPECT_FALSE(ShortestTransition(GroundState(1, 3), GroundState(1, 4), 1, 9, 1, &gaveUp).has_value());
    EXPECT_FALSE(gaveUp);
}

}  // namespace
}  // namespace kivo
