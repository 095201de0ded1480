#include "sim/notation_play.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "gfx/scene.hpp"
#include "platform/helpers.hpp"
#include "sim/flight.hpp"
#include "sim/launch.hpp"
#include "sim/program.hpp"
#include "sim/sequencer.hpp"
#include "sim/ticker.hpp"

namespace kivo {

namespace {

// Where a thrown ball comes down, from the centre: a crossing throw lands
// outside the catching hand's column, as the cascade's odd throws do, a throw
// back to the same hand a little outside its own.
constexpr double kCrossingLanding = 20;
constexpr double kSelfLanding = 11;
constexpr double kLaunchY = -1;  // the height a throw leaves from, as LaunchThrow's
constexpr double kMostDrift = 4;  // well beyond any sideways speed a throw needs
constexpr double kMostPassDrift = 16;  // and a pass from one juggler to the other
// Several jugglers stand this far from the middle, in picture pixels at the
// normal zoom: juggler 1 on the left half, juggler 2 on the right.
constexpr double kJugglerOffset = 80;
constexpr double kHandOffset = 13;  // a hand from its juggler's middle, as PlaceBalls places them

// Where juggler j stands, and which way its left hand is: juggler 1 is seen
// from behind (its left hand on the left), juggler 2 facing it (its left hand
// on the right), so that each one's right hand is the inner one. Each
// juggler's own picture is drawn at half the width, so that two fit side by
// side: `facing` carries the way it faces and that half.
using Stand = JugglerStand;
constexpr double kJugglerWidth = 0.5;
Stand StandOf(const Program& program, int juggler) {
    if (program.notationPlay.pattern.jugglers <= 1) return {};
    const double middle = kJugglerOffset * program.sim.vScale;
    return juggler == 0 ? Stand{-middle, kJugglerWidth} : Stand{middle, -kJugglerWidth};
}

// Frames a throw is in the air: its weight in beats, less the quarter beat
// the catching hand holds it before throwing it again.
int FlightFrames(int weight, int beatFrames) { return weight * beatFrames - beatFrames / 4; }

// The steps from the launch until the ball is below hand level, and where it is then.
std::pair<int, double> Landing(Ball ball, int mostSteps) {
    for (int step = 1; step <= mostSteps; ++step) {
        FlightStep(ball);
        if (ball.y > 0) return {step, ball.x};
    }
    return {mostSteps + 1, ball.x};
}

// The sideways speed with which the ball, launched with vy from x, comes down
// at the landing x after `frames` flight steps. The flight's drag makes the
// distance grow with the speed, so halving the range finds it.
double DriftToward(double x, double vy, int frames, double landingX, double mostDrift) {
    double low = -mostDrift;
    double high = mostDrift;
    for (int round = 0; round < 60; ++round) {
        const double middle = (low + high) / 2;
        Ball ball;
        ball.x = x;
        ball.y = kLaunchY;
        ball.vy = vy;
        ball.vx = middle;
        ball.inFlight = 1;
        const double reached = Landing(ball, frames).second;
        if (reached < landingX) low = middle;
        else high = middle;
    }
    return (low + high) / 2;
}

// The ball that the hand throws now: one it caught that is due at this
// beat, or else one still waiting where it started.
int TakeBall(const Program& program, std::uint8_t hand) {
    const NotationPlay& play = program.notationPlay;
    const int count = BallsInPlay(program.sim);
    for (int i = 1; i <= count; ++i) {
        if (play.thrown[static_cast<std::size_t>(i)] && play.dueBeat[static_cast<std::size_t>(i)] == play.beat &&
            play.dueHand[static_cast<std::size_t>(i)] == hand)
            return i;
    }
    // the balls wait in their hands in order: ball 1 in the first hand that holds one
    for (int i = 1; i <= count; ++i) {
        if (!play.thrown[static_cast<std::size_t>(i)] && play.startHand[static_cast<std::size_t>(i)] == hand) return i;
    }
    return 0;
}

void LaunchBall(Program& program, int i, const Throw& thrown) {
    SimState& sim = program.sim;
    Ball& ball = program.balls[i];
    const int beatFrames = BeatFrames(sim);
    const int frames = FlightFrames(thrown.weight, beatFrames);
    const double height = NotationThrowHeight(thrown.weight, beatFrames);
    SoundThrow(program, i, height);
    const double side = thrown.catchHand % 2 == 0 ? -1 : 1;
    const Stand stand = StandOf(program, thrown.catchHand / kHandsPerJuggler);
    const double landingX =
        stand.middle + stand.facing * side * (thrown.catchHand != thrown.hand ? kCrossingLanding : kSelfLanding);
    const bool passed = thrown.catchHand / kHandsPerJuggler != thrown.hand / kHandsPerJuggler;
    ball.vy = height * 0.2;
    ball.vx = DriftToward(ball.x, ball.vy, frames, landingX, passed ? kMostPassDrift : kMostDrift);
    program.notationPlay.juggler[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(thrown.catchHand / kHandsPerJuggler);
    ball.y = kLaunchY;
    ball.inFlight = 1;
}

}  // namespace

int BeatFrames(const SimState& sim) { return static_cast<int>(std::floor(BeatThreshold(sim))) + 1; }

double NotationThrowHeight(int weight, int beatFrames) {
    // After k flight steps from the launch height a ball launched at v is at
    // -1 - k v + 0.005 k (k - 1): it is first below hand level after T steps
    // for v from 0.005 (T - 2) - 1 / (T - 1) to just under 0.005 (T - 1) - 1 / T.
    // The middle of that range is far from both ends for rounding to matter.
    const double t = std::max(FlightFrames(weight, beatFrames), 20);
    const double lowest = 0.005 * (t - 2) - 1 / (t - 1);
    const double highest = 0.005 * (t - 1) - 1 / t;
    return (lowest + highest) / 2 / 0.2;
}

void StartNotationPlay(Program& program) {
    NotationPlay& play = program.notationPlay;
    play.beat = 0;
    play.dueBeat.fill(-1);
    play.dueHand.fill(0);
    play.thrown.fill(false);
    play.startHand.fill(0);
    play.juggler.fill(0);
    // balls 1 on, hand by hand as many as each starts with (one juggler: the
    // left hand's first, as PlaceBalls has put them); the rest wait unused
    const std::vector<int> start = StartingBalls(play.pattern);
    std::size_t ball = 1;
    for (std::size_t hand = 0; hand < start.size(); ++hand) {
        for (int k = 0; k < start[hand] && ball <= kBallTableSize; ++k, ++ball) {
            play.startHand[ball] = static_cast<std::uint8_t>(hand);
            play.juggler[ball] = static_cast<std::uint8_t>(hand / kHandsPerJuggler);
        }
    }
    for (; ball <= kBallTableSize; ++ball) play.startHand[ball] = static_cast<std::uint8_t>(start.size() > 1 ? 1 : 0);
    if (play.pattern.jugglers > 1) {
        for (int i = 1; i <= kBallTableSize; ++i) {
            const std::uint8_t hand = play.startHand[static_cast<std::size_t>(i)];
            const Stand stand = StandOf(program, hand / kHandsPerJuggler);
            Ball& held = program.balls[i];
            held.x = stand.middle + stand.facing * (hand % 2 == 0 ? -kHandOffset : kHandOffset);
            held.y = 0.1;
            held.inFlight = 0;
        }
    }
    SimState& sim = program.sim;
    sim.modifierSet.Clear();
    // before the first beat the ticker lowers the cycle's last, as played last
    sim.pos = 1;
    if (sim.len > 0 && !play.pattern.beats.empty()) sim.pos = play.pattern.beats.back().textPos % sim.len + 1;
}

void MoveNotationBall(Program& program, int i) {
    if (program.notationPlay.pattern.jugglers <= 1 || i < 1 || i > kBallTableSize) {
        MoveBall(program, i);
        return;
    }
    // a ball in a hand moves as in its juggler's own picture
    Ball& ball = program.balls[i];
    if (ball.y <= 0) {
        MoveBall(program, i);
        return;
    }
    const Stand stand = StandOf(program, program.notationPlay.juggler[static_cast<std::size_t>(i)]);
    ball.x = (ball.x - stand.middle) / stand.facing;
    MoveBall(program, i);
    ball.x = stand.middle + ball.x * stand.facing;
}

JugglerStand StandOfJuggler(const Program& program, int juggler) { return StandOf(program, juggler); }

TickerWindow NotationTickerWindow(const Program& program) {
    const SimState& sim = program.sim;
    const NotationPlay& play = program.notationPlay;
    TickerWindow window = TickerWindowOf(program.pattern, sim.pos, sim.len);
    if (window.last == 0 || play.pattern.beats.empty()) return window;
    // before the first beat, the cycle's last counts as played last
    const auto cycle = static_cast<std::int64_t>(play.pattern.beats.size());
    const Beat& played = play.pattern.beats[static_cast<std::size_t>(((play.beat - 1) % cycle + cycle) % cycle)];
    if (static_cast<std::size_t>(played.textPos) != window.lowered) return window;
    window.loweredCount = static_cast<std::size_t>(std::max(played.textLength, 1));
    window.also = static_cast<std::size_t>(std::max(played.alsoPos, 0));
    window.alsoCount = static_cast<std::size_t>(std::max(played.alsoLength, 1));
    return window;
}

void NotationBeatStep(Program& program) {
    SimState& sim = program.sim;
    NotationPlay& play = program.notationPlay;
    ++sim.tick;
    if (!(sim.tick > BeatThreshold(sim))) return;
    sim.tick = 0;
    if (play.pattern.beats.empty()) return;

    const Beat& beat = play.pattern.beats[static_cast<std::size_t>(play.beat % static_cast<std::int64_t>(
                                                                        play.pattern.beats.size()))];
    if (program.throwLog) {
        // one hand after the other the hands take turns; pairs are both
        // hands' turn, and the beat between two pairs is nobody's
        const bool pairs = play.pattern.timing == Timing::Pairs;
        const bool between = pairs && play.beat % 2 == 1;
        unsigned turns = 0;
        for (int j = 0; j < play.pattern.jugglers && !between; ++j)
            turns |= (pairs ? 3u : 1u << (play.beat % 2)) << (kHandsPerJuggler * j);
        LogBeat(*program.throwLog, beat.textPos, between ? 0 : beat.textLength, static_cast<std::uint8_t>(turns));
    }
    for (const Throw& thrown : beat.throws) {
        const int i = TakeBall(program, thrown.hand);
        if (i == 0) continue;  // a valid pattern always has one
        if (program.throwLog) LogThrow(*program.throwLog, i, thrown.hand, thrown.weight);
        LaunchBall(program, i, thrown);
        play.thrown[static_cast<std::size_t>(i)] = true;
        play.dueBeat[static_cast<std::size_t>(i)] = play.beat + thrown.weight;
        play.dueHand[static_cast<std::size_t>(i)] = thrown.catchHand;
    }
    if (!beat.throws.empty()) sim.hand = beat.throws.front().hand;
    if (sim.len > 0) sim.pos = beat.textPos % sim.len + 1;
    ++play.beat;
}

}  // namespace kivo
