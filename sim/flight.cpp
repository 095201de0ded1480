#include "sim/flight.hpp"

#include <cmath>

namespace kivo {

namespace {

constexpr double kGravity = 0.01;
constexpr double kDrag = 0.0005;
constexpr double kHandLevel = 0.1;
constexpr std::uint8_t kPassKey = 77;  // M

struct CatchColumn {
    double a;  // distance of the column from the centre
    double d;  // approach divisor
};

// Every held ball follows the modifiers collected for the next throw.
CatchColumn ColumnFor(const SimState& sim) {
    if (sim.modifierSet.Contains('M')) return {0, 3};
    if (sim.modifierSet.Contains('O')) return {13, 7};
    if (sim.reverse != 0 || sim.modifierSet.Contains('T')) return {22, 7};
    return {7, 7};
}

void HandStep(SimState& sim, Ball& ball) {
    ball.inFlight = 0;
    if (sim.lastKey == kPassKey) {
        ball.x = -ball.x;
        sim.lastKey = 0;  // one M passes one ball
    }
    const auto [a, d] = ColumnFor(sim);
    // The hand draws a held ball toward the column on its side of the centre;
    // each rule sees the x the rules before it left.
    if (-a < ball.x && ball.x <= 0) ball.x = ball.x - std::fabs(ball.x + a) / d;
    if (ball.x < -a) ball.x = ball.x + std::fabs(ball.x + a) / d;
    if (0 <= ball.x && ball.x < a) ball.x = ball.x + std::fabs(ball.x - a) / d;
    if (ball.x > a) ball.x = ball.x - std::fabs(ball.x - a) / d;
    ball.y = kHandLevel;
}

}  // namespace

void FlightStep(Ball& ball) {
    ball.x = ball.x + ball.vx;
    ball.y = ball.y - ball.vy;
    ball.vy = ball.vy - kGravity;
    // the second test sees what the first left, so tiny speeds flip back
    if (ball.vx > 0) ball.vx = ball.vx - kDrag;
    if (ball.vx < 0) ball.vx = ball.vx + kDrag;
    if (ball.y > kHandLevel) ball.y = kHandLevel;
}

void MoveBall(Program& program, int i) {
    if (i < 1 || i > kBallTableSize) return;
    Ball& ball = program.balls[i];
    if (ball.y <= 0)
        FlightStep(ball);
    else
        HandStep(program.sim, ball);
}

}  // namespace kivo
