#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "sim/sequencer.hpp"
#include "sim/tables.hpp"
#include "sim/frame_loop.hpp"
#include "support/sim_rig.hpp"

namespace kivo {
namespace {

using test::SimRig;

long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end && *end == 0 && value > 0 ? value : fallback;
}

constexpr char kAlphabet[] = "0123456789!MOST+.";

// An accepted pattern: characters of the pattern alphabet, at least one digit.
// Half of them lean on the modifiers, so that full modifier sets come up.
std::string RandomPattern(std::mt19937& rng) {
    const int len = std::uniform_int_distribution<int>(1, 126)(rng);
    const bool modifierHeavy = rng() % 2 == 0;
    std::string pattern;
    bool digit = false;
    for (int i = 0; i < len; ++i) {
        char ch;
        if (modifierHeavy && rng() % 4 != 0)
            ch = "!MOST+.TTTT"[rng() % 11];
        else
            ch = kAlphabet[rng() % 17];
        digit = digit || (ch >= '0' && ch <= '9');
        pattern.push_back(ch);
    }
    if (!digit) pattern[rng() % pattern.size()] = static_cast<char>('0' + rng() % 10);
    return pattern;
}

double VScaleFor(const std::string& pattern) {
    double maxHeight = 0;
    for (char ch : pattern)
        if (ch >= '0' && ch <= '9') maxHeight = std::max(maxHeight, ThrowHeightTable[static_cast<std::size_t>(ch - '0')]);
    const double v = maxHeight * maxHeight * 3 / 200;
    return v < 0.1 ? 0.2 : v;
}

// A key as the animation may get it: live keys in both cases, keys without a
// character (0 and a scan code), and any other byte now and then.
void TypeRandomKey(std::mt19937& rng, test::FakePlatform& fake) {
    static const std::string live = "SLWQ+-P0123456789MZslwqpmz";
    const unsigned pick = rng() % 10;
    if (pick < 7) {
        fake.TypeKey(static_cast<std::uint8_t>(live[rng() % live.size()]));
    } else if (pick < 9) {
        static const std::uint8_t scan[] = {72, 75, 77, 80, 71, 79, 73, 81, 82, 83, 59, 68};
        fake.TypeKey(0);
        fake.TypeKey(scan[rng() % sizeof scan]);
    } else {
        std::uint8_t byte = static_cast<std::uint8_t>(rng());
        if (byte == 27 || byte == 32) byte = 0;  // the ends are chosen separately
        fake.TypeKey(byte);
    }
}

// What must hold after every frame, whatever the keys and the pattern.
void CheckInvariants(const SimRig& rig, const std::string& context) {
    const SimState& sim = rig.program.sim;
    const BallTable& balls = rig.program.balls;
    ASSERT_GE(sim.pos, 1) << context;
    ASSERT_LE(sim.pos, sim.len) << context;
    ASSERT_LE(sim.hand, 1) << context;
    ASSERT_LE(sim.reverse, 1) << context;
    ASSERT_LE(sim.modifierSet.Size(), ModifierSet::kCapacity) << context;
    ASSERT_GE(sim.tick, 0) << context;
    ASSERT_LE(sim.tick, BeatThreshold(sim)) << context;
    ASSERT_GE(sim.presentDivisor, 1) << context;
    ASSERT_LE(sim.presentDivisor, 4) << context;
    // one divisor step a frame lets the counter climb to 11 at most, never beyond
    ASSERT_LE(sim.presentCounter, 11) << context;
    ASSERT_LE(sim.frameDelay, 100) << context;
    ASSERT_EQ(sim.frameDelay % 10, 0) << context;
    ASSERT_LE(sim.soundOn, 1) << context;
    ASSERT_LE(sim.centreLine, 1) << context;
    ASSERT_LE(sim.dotsMode, 1) << context;
    ASSERT_GT(sim.xScale, 0.39) << context;
    ASSERT_LT(sim.xScale, 5.11) << context;
    ASSERT_LE(sim.visibleBalls.size(), 10u) << context;
    for (char ch : sim.visibleBalls) {
        ASSERT_TRUE(ch >= '0' && ch <= '9') << context;
        ASSERT_EQ(sim.visibleBalls.find(ch), sim.visibleBalls.rfind(ch)) << context;
    }
    const int inPlay = std::min<int>(sim.ballCount, kBallTableSize);
    for (int i = 1; i <= inPlay; ++i) {
        const Ball& b = balls[i];
        ASSERT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.vx) && std::isfinite(b.vy))
            << context << " ball " << i;
        ASSERT_LE(b.y, 0.1) << context << " ball " << i;
        ASSERT_LT(std::fabs(b.x), 200) << context << " ball " << i;
        ASSERT_LE(b.inFlight, 1) << context << " ball " << i;
    }
    // nothing outside balls 1..ballCount is touched after the placement
    const Ball& unused = balls[0];
    ASSERT_TRUE(unused.x == 0 && unused.y == 0 && unused.vx == 0 && unused.vy == 0 && unused.inFlight == 0) << context;
    for (int i = inPlay + 1; i <= kBallTableSize; ++i) {
        ASSERT_EQ(balls[i].y, 0.1) << context << " ball " << i;
        ASSERT_EQ(std::fabs(balls[i].x), 13) << context << " ball " << i;
        ASSERT_EQ(balls[i].inFlight, 0) << context << " ball " << i;
    }
}

// Random animations back to back on one program, as the menu runs them, until
// the frame budget is spent. KIVO_SOAK_FRAMES sets the budget (a million by
// default), KIVO_SOAK_SEED picks another run.
TEST(Soak, RandomKeysOverRandomPatterns) {
    const long budget = EnvNumber("KIVO_SOAK_FRAMES", 1000000);
    const auto seed = static_cast<std::uint32_t>(EnvNumber("KIVO_SOAK_SEED", 4711));
    std::mt19937 rng(seed);
    SimRig rig;
    rig.LoadFont();
    long frames = 0;
    int animations = 0;
    int beyondSet = 0;
    while (frames < budget) {
        const std::string pattern = RandomPattern(rng);
        const int ballCount = std::uniform_int_distribution<int>(0, 20)(rng);
        const int leftBalls = std::uniform_int_distribution<int>(0, ballCount)(rng);
        rig.Load(pattern, ballCount, leftBalls);
        rig.program.sim.vScale = VScaleFor(pattern);
        rig.program.sim.lastKey = static_cast<std::uint8_t>(rng());
        rig.fake.pauses.clear();
        rig.fake.tones.clear();
        rig.fake.inputEnds = false;
        // most animations are left by SPACE or ESC, a few by the end of the input
        const long length = std::uniform_int_distribution<long>(1, 12000)(rng);
        const unsigned ending = rng() % 10;
        const std::string context = "seed " + std::to_string(seed) + " animation " + std::to_string(animations) +
                                    " pattern " + pattern + " balls " + std::to_string(ballCount);

        StartAnimation(rig.program);
        ASSERT_NO_FATAL_FAILURE(CheckInvariants(rig, context));
        bool ended = false;
        for (long f = 1; !ended; ++f) {
            if (f == length) {
                if (ending == 0)
                    rig.fake.inputEnds = true;
                else
                    rig.fake.TypeKey(ending < 5 ? 32 : 27);
            } else if (rig.fake.KeysLeft() == 0 && rng() % 3 == 0) {
                TypeRandomKey(rng, rig.fake);
            }
            ended = RunFrame(rig.program);
            ++frames;
            beyondSet += rig.program.sim.modifierSet.Size() == ModifierSet::kCapacity;
            ASSERT_NO_FATAL_FAILURE(CheckInvariants(rig, context + " frame " + std::to_string(f)));
            ASSERT_LE(f, length + 2) << context;
        }
        const AnimationOutcome outcome = FinishAnimation(rig.program);
        ASSERT_EQ(outcome == AnimationOutcome::Esc, rig.program.sim.lastKey == 27) << context;
        ASSERT_FALSE(rig.fake.inGraphics) << context;
        ASSERT_EQ(rig.program.frameBuffer, nullptr) << context;
        // clear what a random end left queued, the 0 of a split key included
        while (rig.fake.KeysLeft() > 0) rig.fake.GetKey();
        ++animations;
    }
    EXPECT_EQ(rig.fake.enterCount, animations);
    EXPECT_EQ(rig.fake.leaveCount, animations);
    EXPECT_GT(beyondSet, 0);  // full modifier sets did come up
    RecordProperty("frames", static_cast<int>(frames));
    RecordProperty("animations", animations);
}

// Counts beyond the table that a caller might store: the pass stops at ball
// 20 and the beat takes the table's last entry.
TEST(Soak, BallCountsBeyondTheTableStayInside) {
    for (int count : {21, 100, 255}) {
        SimRig rig("97531+T.S!MO", count, 11);
        rig.LoadFont();
        StartAnimation(rig.program);
        const std::string context = "ballCount " + std::to_string(count);
        for (int f = 1; f <= 2000; ++f) {
            if (f % 7 == 0) rig.fake.Type("M");
            ASSERT_FALSE(RunFrame(rig.program));
            const BallTable& balls = rig.program.balls;
            ASSERT_TRUE(balls[0].x == 0 && balls[0].y == 0 && balls[0].inFlight == 0) << context;
            for (int i = 1; i <= kBallTableSize; ++i)
                ASSERT_TRUE(std::isfinite(balls[i].x) && balls[i].y <= 0.1) << context << " ball " << i;
        }
        EXPECT_GT(rig.fake.tones.size(), 0u) << context;
        FinishAnimation(rig.program);
    }
}

}  // namespace
}  // namespace kivo
