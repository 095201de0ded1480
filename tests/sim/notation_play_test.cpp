#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gfx/frame_buffer.hpp"
#include "siteswap/jugglers_notation.hpp"
#include "sim/frame_loop.hpp"
#include "sim/notation_play.hpp"
#include "support/sim_rig.hpp"

namespace kivo {
namespace {

using test::SimRig;

// A pattern of the jugglers' notation ready to animate, as its dialog leaves it.
struct NotationRig : SimRig {
    explicit NotationRig(const std::string& written) {
        const NotationReading reading = ReadNotation(written);
        EXPECT_EQ(reading.verdict, NotationVerdict::Valid) << reading.message;
        Load(reading.shown, reading.ballCount, reading.leftBalls);
        program.notation = Notation::Standard;
        program.notationPlay.pattern = reading.pattern;
    }
};

// One throw seen at a beat: the ball, and the beat and hand at which it is
// to be thrown again.
struct Thrown {
    int ball;
    std::int64_t dueBeat;
    int dueHand;
    bool operator==(const Thrown&) const = default;
};

// The throws of the beat step, beat by beat, for the first beats.
std::vector<std::vector<Thrown>> ThrowsOfBeats(NotationRig& rig, int beats) {
    StartAnimation(rig.program);
    std::vector<std::vector<Thrown>> seen;
    const NotationPlay& play = rig.program.notationPlay;
    while (static_cast<int>(seen.size()) < beats) {
        const std::int64_t before = play.beat;
        const auto dueBefore = play.dueBeat;
        NotationBeatStep(rig.program);
        if (play.beat == before) continue;
        std::vector<Thrown> now;
        for (int i = 1; i <= rig.program.sim.ballCount; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (play.dueBeat[k] != dueBefore[k])
                now.push_back(Thrown{i, play.dueBeat[k], play.dueHand[k]});
        }
        seen.push_back(now);
    }
    return seen;
}

TEST(NotationPlay, TheBeatStepThrowsWhatTheScheduleSays) {
    struct Case {
        std::string written;
        std::vector<std::vector<Thrown>> beats;  // beats 0, 1, 2, ..., each by ball
    };
    const std::vector<Case> cases = {
        // the cascade: each beat the hand in turn throws a fresh ball, then the one it caught
        {"3", {{{1, 3, 1}}, {{3, 4, 0}}, {{2, 5, 1}}, {{1, 6, 0}}}},
        // 51: the left hand throws the 5 across, the right hand a fresh ball
        // for its 1, which the left hand throws again at once
        {"51", {{{1, 5, 1}}, {{2, 2, 0}}, {{2, 7, 1}}, {{3, 4, 0}}}},
        // pairs: both hands at beat 0, nothing at beat 1, then mirrored by
        // the *: the right hand throws the 4 and the left the 2x it caught
        {"(4,2x)*", {{{1, 4, 0}, {2, 2, 0}}, {}, {{2, 4, 1}, {3, 6, 1}}}},
        // a multiplex leaves one hand together
        {"[43]14", {{{1, 4, 0}, {2, 3, 1}}, {{3, 2, 0}}, {{3, 6, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        NotationRig rig(c.written);
        const auto seen = ThrowsOfBeats(rig, static_cast<int>(c.beats.size()));
        for (std::size_t b = 0; b < c.beats.size(); ++b) {
            SCOPED_TRACE("beat " + std::to_string(b));
            ASSERT_EQ(seen[b].size(), c.beats[b].size());
            for (std::size_t t = 0; t < seen[b].size(); ++t) EXPECT_EQ(seen[b][t], c.beats[b][t]) << "throw " << t;
        }
    }
}

// Which of the first characters of the strip are drawn lowered in a frame:
// the blank font's glyphs fill their whole cell, so a lowered one leaves the
// strip's top rows empty and fills its row 17.
std::string LoweredIn(const FrameBuffer& frame, std::size_t characters) {
    std::string lowered;
    for (std::size_t k = 0; k < characters; ++k) {
        const int x = static_cast<int>(k) * 16 + 8;
        const bool top = frame.pixels[static_cast<std::size_t>(1 * kScreenWidth + x)] != 0;
        lowered += top ? '-' : 'v';
    }
    return lowered;
}

// The strip marks the whole pair or multiplex being played, with a * the
// half played mirrored by the * as well, and the beat of both jugglers.
TEST(NotationPlay, TheTickerMarksTheWholePairAndTheMirroredHalf) {
    const struct {
        std::string written;
        std::set<std::string> lowered;  // every way the strip is seen over two cycles
    } cases[] = {
        {"(4,2x)*", {"vvvvvv-", "vvvvvvv"}},
        {"(4,2x)(2x,4)", {"vvvvvv------", "------vvvvvv"}},
        {"[43]14", {"vvvv--", "----v-", "-----v"}},
        {"531", {"v--", "-v-", "--v"}},
        // two jugglers: a bracket of one beat whole, of several the two jugglers' throws of the beat
        {"<3p|3p><3|3>", {"vvvvvvv-----", "-------vvvvv"}},
        {"<3p 3|3p 3>", {"-vv---vv---", "----v----v-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        NotationRig rig(c.written);
        rig.LoadFont();
        std::set<std::string> seen;
        std::set<std::string> marked;  // as the strip's text is marked for a text display
        StartAnimation(rig.program);
        for (int frame = 0; frame < 1200; ++frame) {
            const int shown = rig.fake.presentCount;
            ASSERT_FALSE(RunFrame(rig.program));
            if (rig.fake.presentCount > shown) seen.insert(LoweredIn(rig.fake.lastPresented, c.written.size()));
            const TickerMarks& marks = rig.fake.tickers.back().marks;
            std::string text;
            for (std::size_t k = 0; k < c.written.size(); ++k) text += marks.Marked(static_cast<int>(k)) ? 'v' : '-';
            marked.insert(text);
        }
        EXPECT_EQ(seen, c.lowered);
        EXPECT_EQ(marked, c.lowered);
    }
}

}  // namespace
}  // namespace kivo
