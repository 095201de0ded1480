// The hands' path and the juggler's arm, on their own.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/hands.hpp"

namespace kivo {
namespace {

// Stepping a cubic frame by frame, re-planned from where each step left it,
// stays on the one cubic and arrives exactly.
TEST(HandPath, SteppedCubicArrivesWithTheAskedSpeed) {
    struct Case {
        double p0, v0, p1, v1;
        int frames;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 10, 0, 20}, {-7, 0.3, 22.9, -2.27, 37}, {0.1, -0.72, -3, 0, 4},
                                            {5, 1, 5, 1, 2}, {3, 0, 3, 0, 1}}) {
        double p = c.p0, v = c.v0;
        for (int left = c.frames; left >= 1; --left) {
            const PathStep step = HermiteStep(p, v, c.p1, c.v1, left);
            // no frame leaves the cubic's reach: a bounded step
            EXPECT_LE(std::fabs(step.p - p), std::fabs(c.p1 - c.p0) + (std::fabs(c.v0) + std::fabs(c.v1)) * c.frames + 1e-9);
            p = step.p;
            v = step.v;
        }
        EXPECT_DOUBLE_EQ(p, c.p1);
        EXPECT_DOUBLE_EQ(v, c.v1);
    }
    // a straight line at an even speed is its own cubic
    double p = 0, v = 0.5;
    for (int left = 10; left >= 1; --left) {
        const PathStep step = HermiteStep(p, v, 5, 0.5, left);
        EXPECT_NEAR(step.p - p, 0.5, 1e-12);
        EXPECT_NEAR(step.v, 0.5, 1e-12);
        p = step.p;
        v = step.v;
    }
}

TEST(JugglerArm, ElbowByTwoSegmentsOutward) {
    struct Case {
        double handX, handY;
        int outward;
    };
    for (const Case& c : std::vector<Case>{{-7, 0.1, -1}, {7, 0.1, 1}, {-22.9, 0.1, -1}, {-2, -3, -1}, {20, -5, 1},
                                           {9, -10, 1}}) {
        const double shoulderX = c.outward * kShoulderX;
        const ArmJoints arm = PlaceArm(shoulderX, kShoulderY, c.handX, c.handY, c.outward);
        EXPECT_NEAR(std::hypot(arm.elbowX - shoulderX, arm.elbowY - kShoulderY), kUpperArm, 1e-9);
        EXPECT_NEAR(std::hypot(arm.handX - arm.elbowX, arm.handY - arm.elbowY), kForearm, 1e-9);
        // the elbow mirrored across the line from shoulder to hand lies further in
        const double dx = c.handX - shoulderX;
        const double dy = c.handY - kShoulderY;
        const double t = ((arm.elbowX - shoulderX) * dx + (arm.elbowY - kShoulderY) * dy) / (dx * dx + dy * dy);
        const double mirroredX = 2 * (shoulderX + t * dx) - arm.elbowX;
        EXPECT_GT(c.outward * arm.elbowX, c.outward * mirroredX) << c.handX << "," << c.handY;
    }
    // beyond reach: a straight arm toward the hand, both lengths kept
    const ArmJoints far = PlaceArm(-kShoulderX, kShoulderY, -60, kShoulderY, -1);
    EXPECT_NEAR(far.elbowX, -kShoulderX - kUpperArm, 1e-9);
    EXPECT_NEAR(far.elbowY, kShoulderY, 1e-9);
}

}  // namespace
}  // namespace kivo
