/*
 * Checks one throw at a time: which ball a launch picks, the speed, height and tone that follow,
 * and when the tone stays away. The launch tests build a LaunchRig, which sets hand, reverse and
 * modifiers and places the balls, then throw once and read the ball table and the fake's tones and
 * clock. A fresh rig for each case keeps tones and modifiers from carrying over. The last two
 * tests take the visible-ball lookup and the placement on their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/launch.hpp"
#include "support/sim_rig.hpp"

namespace kivo {
namespace {

using test::SimRig;

// A rig whose pattern is the one digit, with pos on it, for one launch.
struct LaunchRig : SimRig {
    // With three balls and two of them left, PlaceBalls puts balls 1 and 2 at x = -13 and ball 3
    // at 13, so hand 0 throws ball 1 and hand 1 throws ball 3.
    LaunchRig(char digit, int hand, const std::string& mods, int reverse) : SimRig(std::string(1, digit), 3, 2) {
        sim().len = 1;
        sim().pos = 1;
        sim().hand = static_cast<std::uint8_t>(hand);
        sim().reverse = static_cast<std::uint8_t>(reverse);
        for (char ch : mods) sim().modifierSet.Append(ch);
        PlaceBalls(program);
    }
    // The ball that the launch changed, or 0.
    int Launch() {
        LaunchThrow(program);
        // The lowest ball in flight counts as the launched one, which holds only because
        // PlaceBalls has cleared inFlight on all twenty.
        for (int i = 1; i <= 20; ++i)
            if (ball(i).inFlight == 1) return i;
        return 0;
    }
};

TEST(LaunchThrow, SpeedsAndTonesByDigit) {
    struct Row {
        char digit;
        double vy, vx, vxTennis, vxReverse;
        std::uint16_t hz;
    };
    // Drifts are for the left hand, where a positive vx heads for the right side. The T column is
    // 1.3 times the reverse column: for digit 2, 1.3 * 0.048 = 0.0624. Reverse flips the sign of
    // the even digits, leaves 3, 5, 7 and 9 alone and takes digit 1 from 0.6 to 0.9.
    const Row rows[] = {
        {'1', 0.12, 0.6, 1.17, 0.9, 200},        {'2', 0.46, -0.048, 0.0624, 0.048, 400},
        {'3', 0.72, 0.24, 0.312, 0.24, 800},     {'4', 0.8, -0.072, 0.0936, 0.072, 800},
        {'5', 1.06, 0.168, 0.2184, 0.168, 1000}, {'6', 1.26, -0.084, 0.1092, 0.084, 1200},
        {'7', 1.5, 0.156, 0.2028, 0.156, 1600},  {'8', 1.6, -0.108, 0.1404, 0.108, 1600},
        {'9', 1.88, 0.156, 0.2028, 0.156, 1800},
    };
    struct Variant {
        const char* mods;
        int reverse;
        double Row::*vx;
    };
    const Variant variants[] = {
        {"", 0, &Row::vx},        {"T", 0, &Row::vxTennis}, {"", 1, &Row::vxReverse},
        {"T", 1, &Row::vxTennis},  // T with reverse gives the T column
    };
    for (const Row& row : rows) {
        for (const Variant& v : variants) {
            for (int hand : {0, 1}) {
                SCOPED_TRACE(std::string(1, row.digit) + " mods '" + v.mods + "' reverse " +
                             std::to_string(v.reverse) + " hand " + std::to_string(hand));
                LaunchRig rig(row.digit, hand, v.mods, v.reverse);
                const int i = rig.Launch();
                ASSERT_EQ(i, hand == 0 ? 1 : 3);
                const Ball& b = rig.ball(i);
                EXPECT_NEAR(b.vy, row.vy, 1e-12);
                // The right hand mirrors the left: a plain 2 drifts by -0.048 from the left and by
                // 0.048 from the right.
                EXPECT_NEAR(b.vx, hand == 0 ? row.*v.vx : -(row.*v.vx), 1e-12);
                EXPECT_EQ(b.y, -1);
                EXPECT_EQ(b.x, hand == 0 ? -13 : 13);  // leaves from where it is
                ASSERT_EQ(rig.fake.tones.size(), 1u);
                EXPECT_EQ(rig.fake.tones[0].hz, row.hz);
                EXPECT_EQ(rig.fake.tones[0].durationMs, 10);
            }
        }
    }
}

TEST(LaunchThrow, ColumnModifiersStopTheDrift) {
    // M or O alone gives zero drift, and a T appended before or after it does not bring the drift
    // back.
    for (const char* mods : {"M", "O", "MT", "TO"}) {
        for (int reverse : {0, 1}) {
            for (char digit : std::string("123456789")) {
                LaunchRig rig(digit, 1, mods, reverse);
                ASSERT_EQ(rig.Launch(), 3);
                EXPECT_EQ(rig.ball(3).vx, 0) << digit << " " << mods;
            }
        }
    }
}

TEST(LaunchThrow, BallChoiceBySide) {
    struct Case {
        const char* name;
        int hand;
        // x and inFlight of balls 1..4; ballCount 4
        double x[4];
        int inFlight[4];
        int expected;
    };
    const Case cases[] = {
        {"left takes the first free left ball", 0, {-13, -13, 13, 13}, {0, 0, 0, 0}, 1},
        {"right skips the left balls", 1, {-13, -13, 13, 13}, {0, 0, 0, 0}, 3},
        {"a ball in flight is skipped", 0, {-13, -13, 13, 13}, {1, 0, 0, 0}, 2},
        {"the first free ball lies on the other side", 0, {13, -2, -13, 13}, {0, 0, 0, 0}, 2},
        {"x = 0 belongs to the left", 0, {13, 0, -13, 13}, {0, 0, 0, 0}, 2},
        {"x = 0 belongs to the right", 1, {-13, 0, 13, 13}, {0, 0, 0, 0}, 2},
        {"no ball on the side", 0, {13, 13, 13, 13}, {0, 0, 0, 0}, 0},
        {"only balls in flight", 1, {13, 13, 13, 13}, {1, 1, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchRig rig('3', c.hand, "", 0);
        // Balls 5 to 20 still lie free at x = 13 from the placement. The right hand with balls 1
        // to 4 in flight must therefore find nothing, which shows that the search ends at
        // ballCount.
        rig.sim().ballCount = 4;
        for (int i = 1; i <= 4; ++i) {
            rig.ball(i).x = c.x[i - 1];
            rig.ball(i).inFlight = static_cast<std::uint8_t>(c.inFlight[i - 1]);
        }
        // Some cases start with balls in flight, so Launch() could report the wrong one; comparing
        // with this snapshot finds the ball that really changed.
        const auto before = rig.program.balls.records;
        LaunchThrow(rig.program);
        for (int i = 1; i <= 20; ++i) {
            const Ball& now = rig.ball(i);
            const Ball& was = before[static_cast<std::size_t>(i)];
            const bool changed = now.y != was.y || now.vx != was.vx || now.vy != was.vy || now.inFlight != was.inFlight;
            EXPECT_EQ(changed, i == c.expected) << "ball " << i;
        }
        EXPECT_EQ(rig.fake.tones.size(), c.expected == 0 ? 0u : 1u);
    }
}

TEST(LaunchThrow, SilentLaunches) {
    struct Case {
        const char* name;
        int ballCount;
        const char* visible;
        int soundOn;
        bool tone;
    };
    // ball 10 is the only left ball in the first two cases
    const Case cases[] = {
        {"ball 10 has no digit", 10, "0123456789", 1, false},
        {"ball 10 with sound off", 10, "0123456789", 0, false},
        {"ball 1 toggled off", 1, "023456789", 1, false},
        {"sound off", 1, "0123456789", 0, false},
        {"visible with sound on", 1, "0123456789", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchRig rig('5', 0, "", 0);
        rig.sim().ballCount = static_cast<std::uint8_t>(c.ballCount);
        rig.sim().visibleBalls = c.visible;
        rig.sim().soundOn = static_cast<std::uint8_t>(c.soundOn);
        if (c.ballCount == 10) {
            // The rig has put balls 1 and 2 on the left, and either would be taken before ball 10.
            for (int i = 1; i <= 9; ++i) rig.ball(i).x = 13;
            rig.ball(10).x = -13;
        }
        const int i = rig.Launch();
        EXPECT_EQ(i, c.ballCount == 10 ? 10 : 1);
        EXPECT_NEAR(rig.ball(i).vy, 1.06, 1e-12);
        EXPECT_EQ(rig.fake.tones.size(), c.tone ? 1u : 0u);
        // A tone moves the fake clock on by its 10 ms, while a silent launch takes no time.
        EXPECT_EQ(rig.fake.clockMs, c.tone ? 10 : 0);
    }
}

TEST(BallVisible, DigitsNameBallsOneToNine) {
    SimState sim;
    sim.visibleBalls = "0123456789";
    for (int i = 1; i <= 9; ++i) EXPECT_TRUE(BallVisible(sim.visibleBalls, i)) << i;
    // Ball 0 is refused although '0' is in the set, and 10 does not match through its digits.
    for (int i : {0, 10, 11, 17, 20, 21, -1}) EXPECT_FALSE(BallVisible(sim.visibleBalls, i)) << i;
    sim.visibleBalls = "0124";
    // The digit itself counts, not its place: '4' is the fourth character here, yet it shows ball
    // 4 and not ball 3.
    EXPECT_FALSE(BallVisible(sim.visibleBalls, 3));
    EXPECT_TRUE(BallVisible(sim.visibleBalls, 4));
}

TEST(PlaceBalls, SplitsTheTableByLeftBalls) {
    // The split follows leftBalls alone: 19 is not cut to the ballCount of 3, and 25 simply puts
    // all twenty balls on the left.
    for (int left : {0, 1, 2, 9, 19, 20, 25}) {
        SimRig rig("3", 3, left);
        rig.ball(5).vx = 0.25;  // speeds are left alone
        rig.ball(5).vy = -0.5;
        rig.ball(5).inFlight = 1;
        rig.ball(5).y = -3;
        PlaceBalls(rig.program);
        for (int i = 1; i <= 20; ++i) {
            EXPECT_EQ(rig.ball(i).x, i <= left ? -13 : 13) << "leftBalls " << left << " ball " << i;
            EXPECT_EQ(rig.ball(i).y, 0.1);
            EXPECT_EQ(rig.ball(i).inFlight, 0);
        }
        EXPECT_EQ(rig.ball(5).vx, 0.25);
        EXPECT_EQ(rig.ball(5).vy, -0.5);
        EXPECT_EQ(rig.sim().hand, 0);
    }
}

}  // namespace
}  // namespace kivo
