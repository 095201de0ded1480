/*
 * Drives MoveBall call by call and compares the ball's place, speeds and inFlight flag with
 * worked-out figures. The sign of y decides the step: at 0 or below the ball flies, up being
 * negative, and above 0 it is in a hand and slides toward a column. The step that lands a ball
 * still counts as flight, so inFlight goes to 0 only with the next call. The pass key waits in the
 * shared lastKey until a hand step uses it, which makes the order of calls matter when there are
 * several balls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/flight.hpp"
#include "sim/launch.hpp"
#include "support/sim_rig.hpp"

namespace kivo {
namespace {

using test::SimRig;

// Half a unit of the last decimal that the printed figure shows.
double PrintedPrecision(const std::string& figure) {
    // The text itself sets the tolerance: "-1.78" has 5 characters and its point at index 2, so 5
    // - 2 - 1 = 2 decimals and 0.005. A figure without a point, such as "7", allows 0.5.
    const auto point = figure.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(figure.size() - point - 1);
    return 0.5 * std::pow(10.0, -decimals);
}

void ExpectPrinted(double actual, const std::string& figure, const std::string& what) {
    EXPECT_NEAR(actual, std::stod(figure), PrintedPrecision(figure)) << what << " printed as " << figure;
}

TEST(MoveBall, WholeFlightsFromTheLeftHand) {
    struct Row {
        char digit;
        int steps;
        const char* highest;
        const char* landingX;
        const char* landingY;
    };
    const Row rows[] = {
        {'1', 32, "-1.78", "11.952", "0.1"},    {'2', 96, "-11.81", "-9.328", "0.1"},
        {'3', 147, "-27.28", "22.9145", "0.1"}, {'4', 163, "-33.40", "-12.22", "0.1"},
        {'5', 214, "-57.71", "17.5565", "0.07"}, {'6', 254, "-81.01", "-14.098", "0.1"},
        {'7', 302, "-114.25", "17.3865", "0.1"}, {'8', 322, "-129.80", "-18.718", "0.1"},
        {'9', 378, "-178.66", "17.447", "0.1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("digit ") + row.digit);
        SimRig rig(std::string(1, row.digit), 1, 1);
        rig.sim().len = 1;
        PlaceBalls(rig.program);
        Ball& ball = rig.ball(1);
        // Comes after PlaceBalls, which sets the starting places, so that the throw leaves from
        // -7.
        ball.x = -7;
        LaunchThrow(rig.program);
        ASSERT_EQ(ball.inFlight, 1);
        int steps = 0;
        double highest = ball.y;
        // y shrinks as the ball rises, so the highest point is the minimum. The limit of 1000 ends
        // the loop if the ball never comes down.
        while (ball.y <= 0 && steps < 1000) {
            MoveBall(rig.program, 1);
            ++steps;
            highest = std::min(highest, ball.y);
        }
        EXPECT_EQ(steps, row.steps);
        ExpectPrinted(highest, row.highest, "highest point");
        ExpectPrinted(ball.x, row.landingX, "landing x");
        ExpectPrinted(ball.y, row.landingY, "landing y");
        EXPECT_EQ(ball.inFlight, 1);  // until its first hand step
        // Landing can leave y short of hand level, as with digit 5 at 0.07; the first hand step
        // brings it to 0.1.
        MoveBall(rig.program, 1);
        EXPECT_EQ(ball.inFlight, 0);
        EXPECT_EQ(ball.y, 0.1);
    }
}

TEST(MoveBall, FallingBallIsCaughtAndDrawnToTheNormalColumn) {
    SimRig rig("3", 1, 1);
    Ball& ball = rig.ball(1);
    // The fields are vy, vx, y, x and inFlight. Moving y by -vy gives 0.15, which is held to 0.1,
    // while vy falls by 0.01 and vx by 0.0005. Each hand step then covers a seventh of the way to
    // 7: 11.52 - 4.52 / 7 = 10.874286.
    ball = Ball{-0.2, 0.02, -0.05, 11.5, 1};
    MoveBall(rig.program, 1);
    ExpectPrinted(ball.x, "11.52", "x after the landing step");
    EXPECT_EQ(ball.y, 0.1);
    EXPECT_NEAR(ball.vy, -0.21, 1e-15);
    EXPECT_NEAR(ball.vx, 0.0195, 1e-15);
    EXPECT_EQ(ball.inFlight, 1);
    for (const char* x : {"10.874286", "10.320816", "9.846414", "9.439783"}) {
        MoveBall(rig.program, 1);
        ExpectPrinted(ball.x, x, "hand step");
        EXPECT_EQ(ball.inFlight, 0);
        EXPECT_EQ(ball.y, 0.1);
        EXPECT_NEAR(ball.vx, 0.0195, 1e-15);  // the hand step leaves the speeds
    }
}

// The columns lie at 7 (normal), 13 with O and 22 with T or reverse, mirrored for a ball on the
// left. A step goes a seventh of the way, so 9 becomes 9 + 13 / 7 = 10.857143 when wide. M pulls
// toward 0 by a third instead, 12 to 8. Both M and O win over T and reverse. A ball at 0 counts as
// left and goes to -1, except with M.
TEST(MoveBall, CatchColumnSequences) {
    struct Case {
        const char* column;
        const char* mods;
        int reverse;
        double start;
        bool pass;
        std::vector<std::string> xs;
    };
    const std::vector<Case> cases = {
        {"normal", "", 0, -13, false, {"-12.142857", "-11.408163", "-10.778426", "-10.238651"}},
        {"normal", "", 0, 0, false, {"-1", "-1.857143", "-2.591837", "-3.221574"}},
        {"normal, M pressed", "", 0, -5, true, {"5.285714", "5.530612", "5.740525"}},
        {"normal, M on the centre", "", 0, 0, true, {"-1", "-1.857143"}},
        {"normal at its column", "S", 0, 7, false, {"7", "7"}},
        {"middle", "M", 0, 12, false, {"8", "5.333333", "3.555556", "2.370370"}},
        {"middle from the left", "MT", 1, -12, false, {"-8", "-5.333333"}},
        {"middle keeps the centre", "M", 0, 0, false, {"0", "0"}},
        {"outside", "O", 0, 9, false, {"9.571429", "10.061224", "10.481050", "10.840900"}},
        {"outside before wide", "OT", 1, 9, false, {"9.571429"}},
        {"wide by reverse", "", 1, 9, false, {"10.857143", "12.448980", "13.813411", "14.982924"}},
        {"wide by T", "T", 0, 9, false, {"10.857143", "12.448980"}},
        {"wide from outside", "T", 0, -30, false, {"-28.857143"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        SimRig rig("3", 1, 1);
        rig.sim().reverse = static_cast<std::uint8_t>(c.reverse);
        for (const char* m = c.mods; *m; ++m) rig.sim().modifierSet.Append(*m);
        rig.ball(1) = Ball{0, 0, 0.1, c.start, 0};
        // Set once, before the steps: the first one mirrors x, -5 to 5, and clears the key, so the
        // later ones only slide on toward 7.
        if (c.pass) rig.sim().lastKey = 77;
        for (const std::string& x : c.xs) {
            MoveBall(rig.program, 1);
            ExpectPrinted(rig.ball(1).x, x, "hand step");
            EXPECT_EQ(rig.sim().lastKey, 0);
        }
    }
}

TEST(MoveBall, PassKeyTakesTheFirstBallWhoseHandStepRuns) {
    struct Case {
        const char* name;
        // y of balls 1..4 (at most 0 is in flight); all start at x = -5
        double y[4];
        int passed;  // 0: none
    };
    const Case cases[] = {
        {"all held: ball 1", {0.1, 0.1, 0.1, 0.1}, 1},
        {"balls in flight are skipped", {-3, 0, 0.1, 0.1}, 3},
        {"a landed ball takes it", {-3, 0.04, 0.1, 0.1}, 2},
        {"none in a hand", {-3, -2, -1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig rig("3", 4, 2);
        // A vx of 0 keeps x at -5 for the balls in flight. The ball at 0.04 has its flag at 1 and
        // still takes the key, so y and not inFlight decides who is in a hand.
        for (int i = 1; i <= 4; ++i) rig.ball(i) = Ball{0.5, 0, c.y[i - 1], -5, std::uint8_t(c.y[i - 1] == 0.1 ? 0 : 1)};
        rig.sim().lastKey = 77;
        for (int i = 1; i <= 4; ++i) MoveBall(rig.program, i);
        for (int i = 1; i <= 4; ++i) {
            const bool held = c.y[i - 1] > 0;
            if (!held) {
                EXPECT_EQ(rig.ball(i).x, -5) << "ball " << i << " in flight ignores the key";
            } else if (i == c.passed) {
                ExpectPrinted(rig.ball(i).x, "5.285714", "passed ball " + std::to_string(i));
            } else {
                ExpectPrinted(rig.ball(i).x, "-5.285714", "held ball " + std::to_string(i));
            }
        }
        EXPECT_EQ(rig.sim().lastKey, c.passed == 0 ? 77 : 0);
    }
}

TEST(MoveBall, BallLandingThisFrameDoesNotTakeThePassKey) {
    SimRig rig("3", 2, 1);
    rig.ball(1) = Ball{-0.3, 0, -0.1, -5, 1};  // lands in this step
    rig.ball(2) = Ball{0, 0, 0.1, 5, 0};
    rig.sim().lastKey = 77;
    // Ball 1 starts above hand level, so this is a flight step although it ends in the hand, and
    // the key is left for ball 2. That one goes from 5 to -5 and then a seventh of the way to -7.
    MoveBall(rig.program, 1);
    EXPECT_EQ(rig.ball(1).x, -5);
    EXPECT_EQ(rig.sim().lastKey, 77);
    MoveBall(rig.program, 2);
    ExpectPrinted(rig.ball(2).x, "-5.285714", "ball 2 passed to the left");
    EXPECT_EQ(rig.sim().lastKey, 0);
}

// Drag takes 0.0005 from a positive vx, then adds 0.0005 if the result is negative: 0.0003 becomes
// -0.0002 and then 0.0003 again, while -0.0003 meets only the second test and becomes 0.0002.
TEST(MoveBall, FlightStepEdges) {
    struct Case {
        const char* name;
        double y, vy, vx;
        double yAfter;
        std::vector<double> vxAfter;  // after successive flight steps
    };
    const std::vector<Case> cases = {
        // the two drag tests run one after the other, so tiny speeds do not decay
        {"vx 0.0003 flips and flips back", -50, 0, 0.0003, -50, {0.0003, 0.0003, 0.0003}},
        {"vx -0.0003 settles at 0.0002", -50, 0, -0.0003, -50, {0.0002, 0.0002, 0.0002}},
        {"vx 0.0005 stops", -50, 0, 0.0005, -50, {0, 0, 0}},
        {"vx -0.0005 stops", -50, 0, -0.0005, -50, {0, 0}},
        {"y = 0 is in flight", 0, 0.5, 0.1, -0.5, {0.0995}},
        {"landing at 0.04 is kept", -0.06, -0.1, 0, 0.04, {0}},
        {"landing below hand level is held to it", -0.06, -0.3, 0, 0.1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig rig("3", 1, 1);
        Ball& ball = rig.ball(1);
        ball = Ball{c.vy, c.vx, c.y, 2, 1};
        for (std::size_t step = 0; step < c.vxAfter.size(); ++step) {
            if (step > 0) ball.y = -50;  // stay in the air
            MoveBall(rig.program, 1);
            EXPECT_NEAR(ball.vx, c.vxAfter[step], 1e-15) << "step " << step + 1;
            // The place moves by the speeds held before the step; gravity and drag change them for
            // the next one. From y = 0 with vy 0.5 the ball goes to -0.5, not -0.49.
            if (step == 0) {
                EXPECT_NEAR(ball.y, c.yAfter, 1e-15);
                EXPECT_NEAR(ball.x, 2 + c.vx, 1e-15);
                EXPECT_NEAR(ball.vy, c.vy - 0.01, 1e-15);
            }
        }
        EXPECT_EQ(ball.inFlight, 1);
    }
}

TEST(MoveBall, IndicesOutsideTheTableAreIgnored) {
    SimRig rig("3", 20, 10);
    PlaceBalls(rig.program);
    // A copy, since the calls work on the table itself. Balls count from 1, so with 20 of them 0
    // and 21 are the nearest indices outside.
    const auto before = rig.program.balls.records;
    MoveBall(rig.program, 0);
    MoveBall(rig.program, 21);
    MoveBall(rig.program, -1);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(rig.program.balls.records[i].x, before[i].x) << i;
}

}  // namespace
}  // namespace kivo
