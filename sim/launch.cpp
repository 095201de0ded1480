/*
 * Puts the balls into the two hands and, when a throw is due, turns the pattern's digit, the
 * throwing hand and the gathered modifiers into one ball's launch speeds, sounding its tone on the
 * way.
 */
#include "sim/launch.hpp"

#include <algorithm>

#include "sim/tables.hpp"
#include "platform/helpers.hpp"

namespace kivo {

void PlaceBalls(Program& program) {
    int side = 0;
    int k = program.sim.leftBalls;
    for (int i = 1; i <= kBallTableSize; ++i) {
        // The countdown meets zero at most once and stops at -1, so with leftBalls 3 balls 1 to 3
        // get x -13 and the rest +13.
        if (k == 0) side = 1 - side;
        if (k > -1) --k;
        Ball& ball = program.balls[i];
        ball.x = (side - 0.5) * 26;
        ball.y = 0.1;
        ball.inFlight = 0;
    }
}

void LaunchThrow(Program& program) {
    SimState& sim = program.sim;
    const char ch = PatternAt(program, sim.pos);
    if (ch < '1' || ch > '9') return;  // only throw digits are launched
    const int w = ch - '0';

    int chosen = 0;
    for (int i = 1; i <= BallsInPlay(sim); ++i) {
        const Ball& ball = program.balls[i];
        if (ball.inFlight != 0) continue;
        if (sim.hand == 0 ? ball.x <= 0 : ball.x >= 0) {
            chosen = i;
            break;
        }
    }
    if (chosen == 0) return;
    if (program.throwLog) LogThrow(*program.throwLog, chosen, sim.hand, w);
    Ball& ball = program.balls[chosen];

    const bool tennis = sim.modifierSet.Contains('T');
    const bool inward = sim.reverse == 1 || tennis;
    ball.vy = ThrowHeightTable[static_cast<std::size_t>(w)];
    if (ball.vy == 1) ball.vy = 0.6;  // the "1" is a low pass
    SoundThrow(program, chosen, ball.vy);
    ball.vx = ThrowDriftTable[static_cast<std::size_t>(w)] * 0.6;
    if (tennis) ball.vx = ball.vx * 1.3;
    if (sim.modifierSet.Contains('M') || sim.modifierSet.Contains('O')) ball.vx = 0;
    // Up to here speeds are the left hand's, where negative drift points outward; mirroring for
    // the right hand comes last, so this flip suits both.
    if (ball.vx < 0 && inward) ball.vx = -ball.vx;
    // Compares the unscaled 0.6, so it must run before the scaling by 0.2.
    if (ball.vy == 0.6 && inward) ball.vx = ball.vx * 1.5;
    ball.vy = ball.vy * 0.2;
    ball.vx = ball.vx * 0.2;
    if (sim.hand == 1) ball.vx = -ball.vx;
    ball.y = -1;
    ball.inFlight = 1;
}

void SoundThrow(Program& program, int ball, double height) {
    const SimState& sim = program.sim;
    if (!BallVisible(sim.visibleBalls, ball) || sim.soundOn != 1) return;
    // Clamped before the cast, which would wrap values above 65535.
    program.platform.StartTone(static_cast<std::uint16_t>(std::clamp(RoundHalfAway(height) * 200, 0, 65535)));
    program.platform.PauseMs(10);
    program.platform.StopTone();
}

}  // namespace kivo
