#include "sim/hands.hpp"

#include <algorithm>
#include <cmath>

#include "gfx/figure.hpp"
#include "sim/flight.hpp"
#include "sim/notation_play.hpp"
#include "sim/program.hpp"

namespace kivo {

namespace {

// A ball in the air comes down within this many frames: far more than the
// highest throw of either language flies.
constexpr int kLongestFlight = 20000;

// Where the figure's points sit in a ball's sprite box: the hand under the
// ball's middle, so that the ball lies in it.
constexpr int kPointColumn = 5;
constexpr int kPointRow = 9;

bool Held(const Ball& ball) { return ball.y > 0; }

// With two jugglers each one's hands move in its own picture: its middle and
// the way it faces (and its half width) as the notation's play places it.
JugglerStand StandOfHand(const Program& program, int hand) { return StandOfJuggler(program, hand / 2); }

// The hand whose side of its juggler's middle x lies on: one juggler's left
// hand holds what is left of the centre; two jugglers' halves of the picture
// are theirs.
int HandAt(const Program& program, double x) {
    if (program.hands.handCount <= 2) return SideOf(x);
    const int juggler = x > 0 ? 1 : 0;
    const JugglerStand stand = StandOfJuggler(program, juggler);
    return juggler * 2 + SideOf((x - stand.middle) / stand.facing);
}

// A point of a juggler's own picture where the picture has it.
double Placed(const JugglerStand& stand, double x) { return stand.middle + stand.facing * x; }

// The ball that the hand throws next, of those it holds; 0 when it holds none.
int NextBall(const Program& program, int hand) {
    const int count = BallsInPlay(program.sim);
    const HandsState& state = program.hands;
    switch (program.notation) {
        case Notation::Own: {
            // the launch takes the first ball by number that is back in the
            // hand; a ball that has only just come down follows
            int landed = 0;
            for (int i = 1; i <= count; ++i) {
                const Ball& ball = program.balls[i];
                if (!Held(ball) || HandAt(program, ball.x) != hand) continue;
                if (ball.inFlight == 0) return i;
                if (landed == 0) landed = i;
            }
            return landed;
        }
        case Notation::Standard: {
            // a caught ball is thrown again at the hand's next beat, in the
            // order the balls came down; balls never thrown wait, by number
            int caught = 0;
            int fresh = 0;
            for (int i = 1; i <= count; ++i) {
                const Ball& ball = program.balls[i];
                if (!Held(ball) || HandAt(program, ball.x) != hand) continue;
                const std::int64_t at = state.caughtFrame[static_cast<std::size_t>(i)];
                if (at < 0) {
                    if (fresh == 0) fresh = i;
                } else if (caught == 0 || at < state.caughtFrame[static_cast<std::size_t>(caught)]) {
                    caught = i;
                }
            }
            return caught != 0 ? caught : fresh;
        }
    }
    return 0;
}

// Where and when a ball now in the air comes down: its flight run on ahead.
void PredictLanding(HandsState& state, const Ball& ball, int i) {
    Ball ahead = ball;
    int steps = 0;
    double vx = ball.vx;
    double vy = ball.vy;
    while (ahead.y <= 0 && steps < kLongestFlight) {
        vx = ahead.vx;
        vy = ahead.vy;
        FlightStep(ahead);
        ++steps;
    }
    const auto at = static_cast<std::size_t>(i);
    state.landingFrame[at] = state.frame + static_cast<std::uint64_t>(steps);
    state.landingX[at] = ahead.x;
    state.landingY[at] = ahead.y;
    state.landingVX[at] = vx;
    state.landingVY[at] = -vy;
}

// The hand at a ball: its speed is the ball's move since the hand's last place.
void PutAt(HandMotion& hand, double x, double y) {
    hand.vx = x - hand.x;
    hand.vy = y - hand.y;
    hand.x = x;
    hand.y = y;
}

void MoveAlong(HandMotion& hand, double x, double y, double vx, double vy, int frames) {
    const PathStep across = HermiteStep(hand.x, hand.vx, x, vx, frames);
    const PathStep down = HermiteStep(hand.y, hand.vy, y, vy, frames);
    hand.x = across.p;
    hand.vx = across.v;
    hand.y = down.p;
    hand.vy = down.v;
}

// The ball in the air that comes down first on the hand's side; 0 for none.
int NextCatch(const Program& program, int side) {
    const HandsState& state = program.hands;
    const int count = BallsInPlay(program.sim);
    int next = 0;
    for (int i = 1; i <= count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (Held(program.balls[i]) || HandAt(program, state.landingX[at]) != side) continue;
        if (state.landingFrame[at] < state.frame) continue;
        if (next == 0 || state.landingFrame[at] < state.landingFrame[static_cast<std::size_t>(next)]) next = i;
    }
    return next;
}

// Frames from now until ball i comes down, counting this one.
std::int64_t FramesToLanding(const HandsState& state, int i) {
    return static_cast<std::int64_t>(state.landingFrame[static_cast<std::size_t>(i)] - state.frame) + 1;
}

// The empty hand: toward its next catch, or to rest at its side.
void MoveEmpty(const Program& program, HandMotion& hand, int side) {
    const HandsState& state = program.hands;
    const int next = NextCatch(program, side);
    hand.catchBall = next;
    if (next == 0) {
        const double rest = side % 2 == 0 ? -kRestX : kRestX;
        MoveAlong(hand, program.hands.handCount <= 2 ? rest : Placed(StandOfHand(program, side), rest), kHandLevelY, 0,
                  0, kRestFrames);
        return;
    }
    const auto at = static_cast<std::size_t>(next);
    const double x = state.landingX[at];
    const double y = state.landingY[at];
    const std::int64_t frames = FramesToLanding(state, next);
    if (frames > kApproachFrames) {
        // wait under the catch point
        MoveAlong(hand, x, y, 0, 0, kApproachFrames);
        return;
    }
    // meet the ball moving with it as it comes down; the catch then stops
    // both at hand level, where the ball goes its own way in the hand
    MoveAlong(hand, x, y, state.landingVX[at], state.landingVY[at], static_cast<int>(frames));
}

void StepHand(Program& program, int side, int thrown) {
    HandsState& state = program.hands;
    HandMotion& hand = state.hands[static_cast<std::size_t>(side)];
    const int count = BallsInPlay(program.sim);
    hand.held = 0;
    for (int i = 1; i <= count; ++i) {
        const Ball& ball = program.balls[i];
        if (!Held(ball) || HandAt(program, ball.x) != side) continue;
        if (hand.held == 0) hand.heldLeft = hand.heldRight = ball.x;
        hand.heldLeft = std::min(hand.heldLeft, ball.x);
        hand.heldRight = std::max(hand.heldRight, ball.x);
        ++hand.held;
    }
    hand.threw = thrown != 0;
    if (thrown != 0) {
        // at the launch point; it goes on with the ball unless it holds another
        hand.ball = thrown;
        hand.follow = hand.held == 0 ? kFollowFrames : 0;
        hand.catchBall = 0;
        const Ball& ball = program.balls[thrown];
        PutAt(hand, ball.x, ball.y);
        // the hand moves on as the ball does, not as it jumped to the launch height
        hand.vx = ball.vx;
        hand.vy = -ball.vy;
        return;
    }
    if (const int next = NextBall(program, side); next != 0) {
        hand.ball = next;
        hand.follow = 0;
        hand.catchBall = 0;
        PutAt(hand, program.balls[next].x, program.balls[next].y);
        return;
    }
    // a catch soon after the throw leaves no time to go on with the ball
    const int coming = NextCatch(program, side);
    if (coming != 0 && FramesToLanding(state, coming) <= kCatchLeeway) hand.follow = 0;
    if (hand.follow > 0 && hand.ball != 0 && !Held(program.balls[hand.ball])) {
        --hand.follow;
        hand.catchBall = 0;
        PutAt(hand, program.balls[hand.ball].x, program.balls[hand.ball].y);
        return;
    }
    hand.ball = 0;
    hand.follow = 0;
    MoveEmpty(program, hand, side);
}

ScreenPoint FigurePoint(const SceneScale& scale, double x, double y) {
    const ScreenPoint box = WorldToScreen(scale, x, y);
    return {box.sx + kPointColumn, box.sy + kPointRow};
}

// One juggler's figure: x in its own picture, placed by its middle and facing.
void DrawJuggler(FrameBuffer& frame, const HandsState& state, const SceneScale& scale, int juggler) {
    const double middle = state.middle[static_cast<std::size_t>(juggler)];
    const double facing = state.facing[static_cast<std::size_t>(juggler)];
    const bool alone = state.handCount <= 2;
    const auto at = [&](double x, double y) { return FigurePoint(scale, alone ? x : middle + facing * x, y); };
    // the body narrows from the shoulders' joints to the waist
    const ScreenPoint leftShoulder = at(-kShoulderX * 0.85, kShoulderY);
    const ScreenPoint rightShoulder = at(kShoulderX * 0.85, kShoulderY);
    const ScreenPoint leftWaist = at(-kShoulderX * 0.6, kShoulderY + 28);
    const ScreenPoint rightWaist = at(kShoulderX * 0.6, kShoulderY + 28);
    FillBand(frame, leftShoulder.sy, leftWaist.sy, std::min(leftShoulder.sx, rightShoulder.sx),
             std::max(leftShoulder.sx, rightShoulder.sx), std::min(leftWaist.sx, rightWaist.sx),
             std::max(leftWaist.sx, rightWaist.sx), kShirtColour);
    // neck and head, in the picture's own scales (wider when zoomed across)
    const double q = scale.vScale / scale.xScale;
    const double width = alone ? 1.0 : std::fabs(facing);
    const ScreenPoint head = at(0, kShoulderY - 5);
    const int rx = static_cast<int>(std::lround(std::min(3.0 * width / q, 400.0)));
    const int ry = static_cast<int>(std::lround(std::min(3.5 / scale.vScale, 400.0)));
    const ScreenPoint neck = at(0, kShoulderY - 1);
    FillEllipse(frame, neck.sx, neck.sy, std::max(1, rx / 2), std::max(1, ry / 3), kSkinColour);
    FillEllipse(frame, head.sx, head.sy, std::max(1, rx), std::max(1, ry), kSkinColour);
    // hair over the top of the head
    FillBand(frame, head.sy - ry, head.sy - ry / 2, head.sx - rx / 2, head.sx + rx / 2, head.sx - rx * 7 / 8,
             head.sx + rx * 7 / 8, kHairColour);
    for (int side = 0; side < 2; ++side) {
        const ArmJoints& arm = state.arms[static_cast<std::size_t>(juggler * 2 + side)];
        const ScreenPoint shoulder = FigurePoint(scale, arm.shoulderX, arm.shoulderY);
        const ScreenPoint elbow = FigurePoint(scale, arm.elbowX, arm.elbowY);
        // the forearm keeps its length (in the juggler's own picture): beyond
        // reach it stops short of the hand
        const double across = alone ? 1.0 : facing;
        const double reach = std::hypot((arm.handX - arm.elbowX) / across, arm.handY - arm.elbowY);
        const double f = reach > 0 ? kForearm / reach : 0;
        const ScreenPoint wrist = FigurePoint(scale, arm.elbowX + (arm.handX - arm.elbowX) * std::min(1.0, f),
                                              arm.elbowY + (arm.handY - arm.elbowY) * std::min(1.0, f));
        DrawThickLine(frame, shoulder, elbow, 4, kShirtColour);
        DrawThickLine(frame, elbow, wrist, 3, kSkinColour);
    }
}

// The arm of a hand, by two-segment inverse kinematics in its juggler's own
// picture (where the arms have their lengths), placed in the shared one.
ArmJoints ArmOf(const HandsState& state, int index) {
    const HandMotion& hand = state.hands[static_cast<std::size_t>(index)];
    const double outward = index % 2 == 0 ? -1 : 1;
    if (state.handCount <= 2) return PlaceArm(outward * kShoulderX, kShoulderY, hand.x, hand.y, static_cast<int>(outward));
    const double middle = state.middle[static_cast<std::size_t>(index / 2)];
    const double facing = state.facing[static_cast<std::size_t>(index / 2)];
    ArmJoints arm = PlaceArm(outward * kShoulderX, kShoulderY, (hand.x - middle) / facing, hand.y, static_cast<int>(outward));
    arm.shoulderX = middle + facing * arm.shoulderX;
    arm.elbowX = middle + facing * arm.elbowX;
    arm.handX = middle + facing * arm.handX;
    return arm;
}

}  // namespace

PathStep HermiteStep(double p0, double v0, double p1, double v1, int frames) {
    if (frames <= 1) return {p1, v1};
    const double t = frames;
    const double s = 1 / t;
    const double s2 = s * s;
    const double s3 = s2 * s;
    const double p = (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * t * v0 + (-2 * s3 + 3 * s2) * p1 +
                     (s3 - s2) * t * v1;
    const double v = ((6 * s2 - 6 * s) * p0 + (3 * s2 - 4 * s + 1) * t * v0 + (-6 * s2 + 6 * s) * p1 +
                      (3 * s2 - 2 * s) * t * v1) /
                     t;
    return {p, v};
}

ArmJoints PlaceArm(double shoulderX, double shoulderY, double handX, double handY, int outward) {
    ArmJoints arm;
    arm.shoulderX = shoulderX;
    arm.shoulderY = shoulderY;
    arm.handX = handX;
    arm.handY = handY;
    const double dx = handX - shoulderX;
    const double dy = handY - shoulderY;
    const double distance = std::hypot(dx, dy);
    if (distance <= 0) {
        // the hand at the shoulder: the upper arm hangs outward
        arm.elbowX = shoulderX + outward * kUpperArm;
        arm.elbowY = shoulderY;
        return arm;
    }
    const double ux = dx / distance;
    const double uy = dy / distance;
    // the angle at the shoulder between the hand's direction and the upper arm
    const double reach = std::clamp(distance, std::fabs(kUpperArm - kForearm), kUpperArm + kForearm);
    const double cosine =
        std::clamp((kUpperArm * kUpperArm + reach * reach - kForearm * kForearm) / (2 * kUpperArm * reach), -1.0, 1.0);
    const double sine = std::sqrt(1 - cosine * cosine);
    // of the two elbows, the one further from the centre
    const double ax = ux * cosine - uy * sine;
    const double ay = ux * sine + uy * cosine;
    const double bx = ux * cosine + uy * sine;
    const double by = -ux * sine + uy * cosine;
    const bool first = outward < 0 ? ax <= bx : ax >= bx;
    arm.elbowX = shoulderX + kUpperArm * (first ? ax : bx);
    arm.elbowY = shoulderY + kUpperArm * (first ? ay : by);
    return arm;
}

bool HandsFollow(const Program& program) {
    if (!program.hands.choice.hands) return false;
    switch (program.notation) {
        case Notation::Own: return true;
        case Notation::Standard: return program.notationPlay.pattern.jugglers <= 2;
    }
    return false;
}

void StartHands(Program& program) {
    HandsState& state = program.hands;
    state.started = true;
    state.frame = 0;
    for (int i = 0; i <= kBallTableSize; ++i) {
        const auto at = static_cast<std::size_t>(i);
        state.lastX[at] = program.balls[i].x;
        state.lastY[at] = program.balls[i].y;
        state.landingFrame[at] = 0;
        state.landingX[at] = 0;
        state.landingY[at] = 0;
        state.landingVX[at] = 0;
        state.landingVY[at] = 0;
        state.caughtFrame[at] = -1;
    }
    int jugglers = 1;
    switch (program.notation) {
        case Notation::Own: break;
        case Notation::Standard: jugglers = std::clamp(program.notationPlay.pattern.jugglers, 1, 2); break;
    }
    state.handCount = jugglers * 2;
    for (int j = 0; j < 2; ++j) {
        const JugglerStand stand = StandOfJuggler(program, j);
        state.middle[static_cast<std::size_t>(j)] = stand.middle;
        state.facing[static_cast<std::size_t>(j)] = stand.facing;
    }
    for (int side = 0; side < state.handCount; ++side) {
        HandMotion& hand = state.hands[static_cast<std::size_t>(side)];
        hand = HandMotion{};
        const double rest = side % 2 == 0 ? -kRestX : kRestX;
        hand.x = state.handCount <= 2 ? rest : Placed(StandOfHand(program, side), rest);
        hand.y = kHandLevelY;
        if (const int next = NextBall(program, side); next != 0) {
            hand.x = program.balls[next].x;
            hand.y = program.balls[next].y;
        }
        state.arms[static_cast<std::size_t>(side)] = ArmOf(state, side);
    }
}

void StepHands(Program& program) {
    HandsState& state = program.hands;
    ++state.frame;
    const int count = BallsInPlay(program.sim);
    int thrown[4] = {0, 0, 0, 0};
    for (int i = 1; i <= count; ++i) {
        const Ball& ball = program.balls[i];
        const auto at = static_cast<std::size_t>(i);
        const bool wasHeld = state.lastY[at] > 0;
        if (!Held(ball) && (wasHeld || state.landingFrame[at] < state.frame)) {
            PredictLanding(state, ball, i);
            // the hand it left, the first of the balls a hand throws together
            int& by = thrown[HandAt(program, state.lastX[at])];
            if (wasHeld && by == 0) by = i;
        }
        if (Held(ball) && !wasHeld) state.caughtFrame[at] = static_cast<std::int64_t>(state.frame);
        state.lastX[at] = ball.x;
        state.lastY[at] = ball.y;
    }
    for (int side = 0; side < state.handCount; ++side) {
        StepHand(program, side, thrown[side]);
        state.arms[static_cast<std::size_t>(side)] = ArmOf(state, side);
    }
}

void DrawHands(FrameBuffer& frame, const HandsState& state, const SceneScale& scale) {
    if (state.choice.juggler)
        for (int j = 0; j < state.handCount / 2; ++j) DrawJuggler(frame, state, scale, j);
    for (int k = 0; k < state.handCount; ++k) {
        const HandMotion& hand = state.hands[static_cast<std::size_t>(k)];
        const ScreenPoint at = WorldToScreen(scale, hand.x, hand.y);
        int left = at.sx;
        int right = at.sx;
        if (hand.held > 1) {
            // several balls held together: the hand spans them all
            left = std::min(left, WorldToScreen(scale, hand.heldLeft, hand.y).sx);
            right = std::max(right, WorldToScreen(scale, hand.heldRight, hand.y).sx);
        }
        DrawHand(frame, left, right, at.sy);
    }
}

}  // namespace kivo
