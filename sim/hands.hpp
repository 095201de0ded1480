// The two hands, and the juggler they belong to, drawn when asked for. The
// hands follow the balls, never the other way round: a hand holding a ball
// is where that ball is; at a throw it is at the ball's launch point and goes
// on with it for a moment; an empty hand moves on a smooth path to where its
// next ball comes down, arriving there as that ball does and moving with it
// (the catch then stops both at hand level: the one step in the hand's
// speed, besides the throw's own jump to the launch height); a hand with
// nothing to catch rests at its side. Nothing here changes a ball, a setting or a key.
#pragma once

#include <array>
#include <cstdint>

#include "gfx/frame_buffer.hpp"
#include "gfx/scene.hpp"
#include "sim/sim_state.hpp"

namespace kivo {

struct Program;

// What the command line asked for: the hands, and the juggler behind them
// (which brings the hands).
struct FigureChoice {
    bool hands = false;
    bool juggler = false;
};

// The key that hides and shows the hands (and the juggler) while they were
// asked for: J, which no other key of the animation uses and no scan code
// of a key without a character (Up is 72, H) stands for.
inline constexpr std::uint8_t kHandsKey = 'J';

// The figure's measures in world units (x across, y down, hand level 0.1).
inline constexpr double kShoulderX = 8;     // each shoulder's distance from the centre
inline constexpr double kShoulderY = -14;   // the shoulders' height
inline constexpr double kUpperArm = 11;     // shoulder to elbow
inline constexpr double kForearm = 11;      // elbow to hand
inline constexpr double kRestX = 13;        // where an idle hand rests, from the centre
inline constexpr double kHandLevelY = 0.1;  // the height balls are held at

// Frames a hand goes on with a ball it has thrown before it turns to its next catch.
inline constexpr int kFollowFrames = 4;
// It turns at once when its next catch is this near.
inline constexpr int kCatchLeeway = 16;
// An empty hand whose next catch is further off than this goes under the
// catch point and waits there; from this many frames before it, it makes
// for the catch itself.
inline constexpr int kApproachFrames = 40;
// How quickly an idle hand settles at its side.
inline constexpr int kRestFrames = 30;

struct HandMotion {
    double x = 0;   // where the hand is, world units
    double y = 0;
    double vx = 0;  // its speed, world units a frame (vy positive downward)
    double vy = 0;
    int ball = 0;         // the ball it is at: held, or just thrown; 0 when empty
    int held = 0;         // how many balls it holds
    double heldLeft = 0;  // the span of the balls it holds
    double heldRight = 0;
    int follow = 0;       // frames left going on with a thrown ball
    int catchBall = 0;    // the ball it goes to catch; 0 when it has none to catch
    bool threw = false;   // it threw in this frame
};

// The juggler's arm: shoulder, elbow and hand, world units.
struct ArmJoints {
    double shoulderX = 0, shoulderY = 0;
    double elbowX = 0, elbowY = 0;
    double handX = 0, handY = 0;
};

struct HandsState {
    FigureChoice choice;
    bool shown = true;  // the toggle key hides and shows them; they move all the same
    bool started = false;  // placed at the balls since the animation started or the choice changed
    std::uint64_t frame = 0;
    // juggler by juggler, 0 left, 1 right; two jugglers passing have four
    std::array<HandMotion, 4> hands{};
    std::array<ArmJoints, 4> arms{};
    int handCount = 2;
    // each juggler's own picture in the shared one: its middle, and the way
    // it faces times its width (1 for one juggler)
    std::array<double, 2> middle{0, 0};
    std::array<double, 2> facing{1, 1};
    // what the hands know of each ball: where it was a frame ago, when and
    // where a ball in the air comes down, and when it was last caught
    std::array<double, kBallTableSize + 1> lastX{};
    std::array<double, kBallTableSize + 1> lastY{};
    std::array<std::uint64_t, kBallTableSize + 1> landingFrame{};
    std::array<double, kBallTableSize + 1> landingX{};
    std::array<double, kBallTableSize + 1> landingY{};
    std::array<double, kBallTableSize + 1> landingVX{};  // its speed as it comes down
    std::array<double, kBallTableSize + 1> landingVY{};
    std::array<std::int64_t, kBallTableSize + 1> caughtFrame{};  // -1: never caught
};

// The hand whose side of the centre x lies on; the centre itself is the left's.
constexpr int SideOf(double x) { return x > 0 ? 1 : 0; }

// The position one frame on along the cubic that leaves (p0, v0) and
// reaches (p1, v1) after `frames` frames, and the speed there.
struct PathStep {
    double p = 0;
    double v = 0;
};
PathStep HermiteStep(double p0, double v0, double p1, double v1, int frames);

// The elbow of an arm from the shoulder to the hand with the two fixed
// lengths, on the side away from the centre (`outward` -1 left, +1 right).
// A hand beyond reach gets a straight arm pointing at it.
ArmJoints PlaceArm(double shoulderX, double shoulderY, double handX, double handY, int outward);

// True when the hands were asked for: each juggler's two hands (one juggler,
// or two passing; each moves in its juggler's own picture).
bool HandsFollow(const Program& program);

// The hands' start: at the balls they hold, or at rest. The frame loop calls
// it at the first frame that draws them (a page may turn them on mid-way).
void StartHands(Program& program);

// After the ball pass: each hand follows its balls one frame.
void StepHands(Program& program);

// The figure (when asked for) and the hands, in the frame's current scale.
void DrawHands(FrameBuffer& frame, const HandsState& hands, const SceneScale& scale);

}  // namespace kivo
