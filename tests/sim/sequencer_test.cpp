#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sequencer.hpp"
#include "sim/frame_loop.hpp"
#include "support/sim_rig.hpp"

namespace kivo {
namespace {

using test::SimRig;

// What one beat saw and what it left.
struct BeatRecord {
    int frame;
    std::string seen;   // "p<pos> <hand> [<modifiers>] r<reverse> <thrown digit or ->"
    std::string after;  // "p<pos> <hand> t<tick>"
};

char HandName(int hand) { return hand == 0 ? 'L' : 'R'; }

// Runs beat steps only. Before each frame ball 1 is put back into a hand at
// x = 0, which both hands may throw from, so every launch shows on it.
std::vector<BeatRecord> RecordBeats(SimRig& rig, int frames) {
    std::vector<BeatRecord> beats;
    SimState& sim = rig.sim();
    for (int frame = 1; frame <= frames; ++frame) {
        Ball& ball = rig.ball(1);
        ball = Ball{0, 0, 0.1, 0, 0};
        const int pos = sim.pos;
        const int hand = sim.hand;
        const std::string mods = sim.modifierSet.Text();
        const int reverse = sim.reverse;
        const bool beat = sim.tick + 1 > BeatThreshold(sim);
        BeatStep(rig.program);
        if (!beat) continue;
        const char thrown = ball.inFlight == 1 && ball.y == -1 ? PatternAt(rig.program, pos) : '-';
        beats.push_back({frame,
                         "p" + std::to_string(pos) + " " + HandName(hand) + " [" + mods + "] r" +
                             std::to_string(reverse) + " " + thrown,
                         "p" + std::to_string(sim.pos) + " " + HandName(sim.hand) + " t" + std::to_string(sim.tick)});
    }
    return beats;
}

std::vector<std::string> BeatLines(const std::vector<BeatRecord>& beats) {
    std::vector<std::string> lines;
    for (const auto& b : beats) lines.push_back("f" + std::to_string(b.frame) + " " + b.seen);
    return lines;
}

TEST(BeatSequencer, WorkedExampleFrameByFrame) {
    SimRig rig("5+3S1.", 3, 2);
    StartAnimation(rig.program);
    EXPECT_EQ(rig.sim().pos, 1);
    const std::vector<BeatRecord> beats = RecordBeats(rig, 320);
    const std::vector<BeatRecord> expected = {
        {53, "p1 L [] r0 5", "p3 R t52"},   {54, "p3 R [] r0 3", "p5 R t0"},
        {107, "p5 R [S] r0 1", "p6 L t0"},  {160, "p6 L [.] r0 -", "p1 R t0"},
        {213, "p1 R [] r0 5", "p3 L t52"},  {214, "p3 L [] r0 3", "p5 L t0"},
        {267, "p5 L [S] r0 1", "p6 R t0"},  {320, "p6 R [.] r0 -", "p1 L t0"},
    };
    ASSERT_EQ(beats.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(beats[i].frame, expected[i].frame) << i;
        EXPECT_EQ(beats[i].seen, expected[i].seen) << "frame " << beats[i].frame;
        EXPECT_EQ(beats[i].after, expected[i].after) << "frame " << beats[i].frame;
    }
}

TEST(BeatSequencer, EdgeCases) {
    struct Case {
        const char* pattern;
        int balls;
        int preRollPos;
        const char* preRollMods;
        int preRollReverse;
        std::vector<std::string> beats;
    };
    const std::string tenT = "TTTTTTTTTT";
    const std::vector<Case> cases = {
        // the even digits are passed on the way to the first odd one
        {"423", 3, 3, "", 0, {"f53 p3 L [] r0 3", "f106 p1 R [] r0 4", "f159 p2 L [] r0 2", "f212 p3 R [] r0 3"}},
        // no odd digit: the first pass is thrown away, the "." beat throws nothing
        {"2T.4", 3, 1, "", 0, {"f53 p1 L [] r0 2", "f106 p3 R [T.] r0 -", "f159 p4 L [] r0 4", "f212 p1 R [] r0 2"}},
        {".3", 3, 2, ".", 0,
         {"f53 p2 L [.] r0 -", "f106 p1 R [.] r0 -", "f159 p2 L [] r0 3", "f212 p1 R [.] r0 -",
          "f265 p2 L [] r0 3"}},
        // both passes of the pre-roll toggle reverse, then every beat does
        {"!4", 4, 2, "", 0, {"f53 p2 L [] r0 4", "f106 p2 R [] r1 4", "f159 p2 L [] r0 4"}},
        {"!4T3", 4, 4, "T", 1, {"f53 p4 L [T] r1 3", "f106 p2 R [] r0 4", "f159 p4 L [T] r0 3"}},
        {"S3", 3, 2, "S", 0, {"f53 p2 L [S] r0 3", "f106 p2 L [S] r0 3", "f159 p2 L [S] r0 3"}},
        // "+": the next frame when the threshold ends in one half, the second when whole
        {"3+3", 3, 1, "", 0, {"f53 p1 L [] r0 3", "f54 p3 R [] r0 3", "f107 p1 L [] r0 3", "f108 p3 R [] r0 3"}},
        {"2+2", 2, 1, "", 0, {"f57 p1 L [] r0 2", "f59 p3 R [] r0 2", "f116 p1 L [] r0 2", "f118 p3 R [] r0 2"}},
        {"+3", 3, 2, "", 0, {"f53 p2 L [] r0 3", "f54 p2 R [] r0 3", "f55 p2 L [] r0 3"}},
        // a full set keeps the first ten: the M is dropped
        {"TTTTTTTTTTM3", 3, 12, "TTTTTTTTTT", 0, {"f53 p12 L [" + tenT + "] r0 3", "f106 p12 R [" + tenT + "] r0 3"}},
        // the "0" beat throws nothing but still alternates the hands
        {"30", 2, 1, "", 0, {"f57 p1 L [] r0 3", "f114 p2 R [] r0 -", "f171 p1 L [] r0 3", "f228 p2 R [] r0 -"}},
        // the "." is dropped from a full set: its beat is still no throw
        {"3TTTTTTTTTT.", 3, 1, "", 0,
         {"f53 p1 L [] r0 3", "f106 p12 R [" + tenT + "] r0 -", "f159 p1 L [] r0 3",
          "f212 p12 R [" + tenT + "] r0 -"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        SimRig rig(c.pattern, c.balls, 1);
        StartAnimation(rig.program);
        EXPECT_EQ(rig.sim().pos, c.preRollPos);
        EXPECT_EQ(rig.sim().modifierSet.Text(), c.preRollMods);
        EXPECT_EQ(rig.sim().reverse, c.preRollReverse);
        EXPECT_EQ(rig.sim().hand, 0);
        EXPECT_EQ(rig.sim().tick, 0);
        const int frames = c.beats.empty() ? 0 : std::stoi(c.beats.back().substr(1));
        EXPECT_EQ(BeatLines(RecordBeats(rig, frames)), c.beats);
    }
}

// A beat on the dropped "." must not reach the launch with a character that
// is no throw digit: nothing leaves the hand, nothing sounds.
TEST(BeatSequencer, FullSetBeforeDotThrowsNothingInAWholeRun) {
    SimRig rig("3TTTTTTTTTT.", 3, 2);
    StartAnimation(rig.program);
    for (int frame = 1; frame <= 158; ++frame) {
        int heldBefore = 0;
        for (int i = 1; i <= 3; ++i) heldBefore += rig.ball(i).inFlight == 0;
        ASSERT_FALSE(RunFrame(rig.program));
        if (frame == 106) {
            int heldAfter = 0;
            for (int i = 1; i <= 3; ++i) heldAfter += rig.ball(i).inFlight == 0;
            EXPECT_EQ(heldAfter, heldBefore);
            EXPECT_EQ(rig.sim().pos, 1);
        }
    }
    ASSERT_EQ(rig.fake.tones.size(), 1u);  // the "3" of frame 53 only
    EXPECT_EQ(rig.fake.tones[0].hz, 800);
}

TEST(BeatSequencer, BallCountsOutsideTheJugglingTable) {
    struct Case {
        int balls;
        double threshold;
    };
    for (const Case c : {Case{0, 59.5}, Case{1, 59.5}, Case{9, 42}, Case{10, 42}, Case{20, 42}, Case{255, 42}}) {
        SimState sim;
        sim.ballCount = static_cast<std::uint8_t>(c.balls);
        EXPECT_EQ(BeatThreshold(sim), c.threshold) << c.balls;
    }
}

}  // namespace
}  // namespace kivo
