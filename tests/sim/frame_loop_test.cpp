#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gfx/glyph_font.hpp"
#include "sim/flight.hpp"
#include "sim/frame_loop.hpp"
#include "sim/ticker.hpp"
#include "sim/launch.hpp"
#include "support/sim_rig.hpp"

namespace kivo {
namespace {

using test::SimRig;

// 531 with 3 balls, two in the left hand, as the analysis leaves it.
struct LoopRig : SimRig {
    LoopRig() : SimRig("531", 3, 2) {}

    // Runs frames and tells for each whether it was shown.
    std::string ShownFrames(int frames) {
        std::string shown;
        for (int f = 0; f < frames; ++f) {
            const int before = fake.presentCount;
            EXPECT_FALSE(RunFrame(program));
            shown += fake.presentCount > before ? 'x' : '.';
        }
        return shown;
    }
    void Frames(int frames) {
        for (int f = 0; f < frames; ++f) ASSERT_FALSE(RunFrame(program));
    }
};

TEST(FrameLoop, PresentationCadence) {
    {
        SCOPED_TRACE("first animation: every second frame");
        LoopRig rig;
        StartAnimation(rig.program);
        EXPECT_EQ(rig.ShownFrames(8), ".x.x.x.x");
        EXPECT_EQ(rig.fake.retraceCount, 4);
    }
    {
        SCOPED_TRACE("divisor 1: every frame");
        LoopRig rig;
        rig.sim().presentDivisor = 1;
        StartAnimation(rig.program);
        EXPECT_EQ(rig.ShownFrames(5), "xxxxx");
    }
    {
        SCOPED_TRACE("a lowered divisor does not reset the counter");
        LoopRig rig;
        rig.sim().presentDivisor = 4;
        StartAnimation(rig.program);
        rig.fake.TypeKey(0);
        rig.fake.TypeKey(0);
        rig.fake.Type("-");  // read in frame 3, with the counter at 3: divisor 3
        EXPECT_EQ(rig.ShownFrames(3), "...");
        EXPECT_EQ(rig.sim().presentCounter, 3);
        EXPECT_EQ(rig.sim().presentDivisor, 3);
        EXPECT_EQ(rig.ShownFrames(6), "..x..x");
    }
}

TEST(FrameLoop, PresentCounterCarriesOverToTheNextAnimation) {
    LoopRig rig;
    rig.fake.TypeKey(0);
    rig.fake.TypeKey(0);
    rig.fake.Type(" ");
    EXPECT_EQ(RunAnimation(rig.program), AnimationOutcome::Space);
    EXPECT_EQ(rig.fake.presentCount, 1);  // frame 2 of three
    EXPECT_EQ(rig.sim().presentCounter, 1);

    rig.Load("531", 3, 2);
    rig.fake.Type("\x1b");
    EXPECT_EQ(RunAnimation(rig.program), AnimationOutcome::Esc);
    EXPECT_EQ(rig.fake.presentCount, 2);  // its first and only frame is shown
    EXPECT_EQ(rig.sim().presentCounter, 0);
}

TEST(FrameLoop, SpeedKeyPaths) {
    LoopRig rig;
    StartAnimation(rig.program);
    ASSERT_EQ(rig.sim().presentDivisor, 2);
    ASSERT_EQ(rig.sim().frameDelay, 0);
    using Pair = std::pair<int, int>;
    const std::vector<std::pair<char, Pair>> path = {
        // minus lowers the divisor to 1 before it raises the delay
        {'-', {1, 0}},   {'-', {1, 10}},  {'-', {1, 20}},  {'-', {1, 30}},  {'-', {1, 40}},  {'-', {1, 50}},
        {'-', {1, 60}},  {'-', {1, 70}},  {'-', {1, 80}},  {'-', {1, 90}},  {'-', {1, 100}}, {'-', {1, 100}},
        // plus raises the divisor to 4 before it lowers the delay
        {'+', {2, 100}}, {'+', {3, 100}}, {'+', {4, 100}}, {'+', {4, 90}},  {'+', {4, 80}},  {'-', {3, 80}},
        {'+', {4, 80}},  {'+', {4, 70}},  {'+', {4, 60}},  {'+', {4, 50}},  {'+', {4, 40}},  {'+', {4, 30}},
        {'+', {4, 20}},  {'+', {4, 10}},  {'+', {4, 0}},   {'+', {4, 0}},   {'-', {3, 0}},   {'-', {2, 0}},
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        rig.fake.TypeKey(static_cast<std::uint8_t>(path[i].first));
        rig.fake.pauses.clear();
        ASSERT_FALSE(RunFrame(rig.program));
        const Pair now{rig.sim().presentDivisor, rig.sim().frameDelay};
        EXPECT_EQ(now, path[i].second) << "press " << i + 1 << " '" << path[i].first << "'";
        // the delay of the frame is the one its key left
        EXPECT_EQ(rig.fake.pauses, now.second > 0 ? std::vector<std::uint16_t>{std::uint16_t(now.second)}
                                                  : std::vector<std::uint16_t>{});
    }
}

TEST(FrameLoop, ScaleKeysTakeOneStepBeyondTheirThresholds) {
    LoopRig rig;
    StartAnimation(rig.program);
    for (int i = 0; i < 45; ++i) rig.fake.Type(i % 2 ? "W" : "w");
    rig.Frames(40);
    EXPECT_EQ(rig.sim().xScale, 4.999999999999999);
    rig.Frames(1);
    EXPECT_EQ(rig.sim().xScale, 5.099999999999999);
    rig.Frames(4);
    EXPECT_EQ(rig.sim().xScale, 5.099999999999999);

    StartAnimation(rig.program);
    EXPECT_EQ(rig.sim().xScale, 1.0);
    for (int i = 0; i < 10; ++i) rig.fake.Type(i % 2 ? "Q" : "q");
    rig.Frames(5);
    EXPECT_EQ(rig.sim().xScale, 0.5000000000000001);
    rig.Frames(1);
    EXPECT_EQ(rig.sim().xScale, 0.40000000000000013);
    rig.Frames(4);
    EXPECT_EQ(rig.sim().xScale, 0.40000000000000013);
}

TEST(FrameLoop, ToggleKeys) {
    struct Case {
        std::string keys;  // read one a frame
        std::uint8_t soundOn, centreLine, dotsMode;
    };
    const Case cases[] = {
        {"S", 0, 1, 0},  {"s", 0, 1, 0},  {"SS", 1, 1, 0}, {"L", 1, 0, 0}, {"l", 1, 0, 0},
        {"P", 1, 1, 1},  {"pP", 1, 1, 0}, {"Z", 1, 1, 0},  {"zx?", 1, 1, 0},
        // a key without a character: 0, then its scan code, Down (80) as P
        {std::string("\0P", 2), 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        LoopRig rig;
        StartAnimation(rig.program);
        rig.fake.Type(c.keys);
        rig.Frames(static_cast<int>(c.keys.size()));
        EXPECT_EQ(rig.sim().soundOn, c.soundOn);
        EXPECT_EQ(rig.sim().centreLine, c.centreLine);
        EXPECT_EQ(rig.sim().dotsMode, c.dotsMode);
        EXPECT_EQ(rig.sim().xScale, 1.0);
        EXPECT_EQ(rig.sim().presentDivisor, 2);
        EXPECT_EQ(rig.sim().visibleBalls, "0123456789");
        EXPECT_EQ(rig.fake.KeysLeft(), 0u);
    }
}

TEST(FrameLoop, DigitKeysToggleVisibleBalls) {
    LoopRig rig;
    StartAnimation(rig.program);
    const std::vector<std::pair<char, std::string>> steps = {
        {'3', "012456789"}, {'3', "0124567893"}, {'0', "124567893"}, {'0', "1245678930"},
        {'9', "124567830"}, {'1', "24567830"},   {'9', "245678309"},
    };
    for (const auto& [key, visible] : steps) {
        rig.fake.TypeKey(static_cast<std::uint8_t>(key));
        rig.Frames(1);
        EXPECT_EQ(rig.sim().visibleBalls, visible) << "key " << key;
    }
    EXPECT_TRUE(BallVisible(rig.sim().visibleBalls, 3));
    EXPECT_FALSE(BallVisible(rig.sim().visibleBalls, 1));
}

TEST(FrameLoop, StartKeyReachesTheFirstBallPass) {
    struct Case {
        const char* name;
        std::uint8_t startKey;
        const char* ball1;  // x after the first frame
    };
    const Case cases[] = {
        {"M passes ball 1", 'M', "12.142857"},
        {"m does nothing", 'm', "-12.142857"},
        {"SPACE does not end the display", ' ', "-12.142857"},
        {"ESC does not end the display", 27, "-12.142857"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopRig rig;
        rig.sim().lastKey = c.startKey;
        StartAnimation(rig.program);
        EXPECT_EQ(rig.sim().lastKey, c.startKey);
        EXPECT_FALSE(RunFrame(rig.program));
        EXPECT_NEAR(rig.ball(1).x, std::stod(c.ball1), 5e-7);
        EXPECT_NEAR(rig.ball(2).x, -12.142857, 5e-7);
        EXPECT_NEAR(rig.ball(3).x, 12.142857, 5e-7);
        EXPECT_EQ(rig.sim().lastKey, 0);
    }
}

TEST(FrameLoop, PassKeyActsInTheNextFrame) {
    LoopRig rig;
    StartAnimation(rig.program);
    rig.fake.Type("M");
    rig.Frames(1);
    EXPECT_EQ(rig.sim().lastKey, 77);
    EXPECT_NEAR(rig.ball(1).x, -12.142857, 5e-7);
    rig.Frames(1);
    EXPECT_EQ(rig.sim().lastKey, 0);
    EXPECT_NEAR(rig.ball(1).x, 11.408163, 5e-7);  // mirrored, then drawn toward 7
    EXPECT_NEAR(rig.ball(2).x, -11.408163, 5e-7);

    // Right arrow, 0 and then scan code 77, passes a ball the same way
    rig.fake.TypeKey(0);
    rig.fake.TypeKey(77);
    rig.Frames(3);
    EXPECT_LT(rig.ball(1).x, 0);
    EXPECT_LT(rig.ball(2).x, 0);
}

TEST(FrameLoop, PassKeyIsLostWithNoBallInAHand) {
    SimRig rig("5", 1, 1);  // one ball: a beat every 60 frames
    StartAnimation(rig.program);
    for (int f = 1; f < 60; ++f) rig.fake.TypeKey(0);
    rig.fake.Type("M");  // read in frame 60, whose beat throws the ball
    for (int f = 1; f <= 60; ++f) ASSERT_FALSE(RunFrame(rig.program));
    ASSERT_EQ(rig.ball(1).inFlight, 1);
    EXPECT_EQ(rig.sim().lastKey, 77);
    const double x = rig.ball(1).x;
    const double vx = rig.ball(1).vx;
    ASSERT_LT(x, 0);
    ASSERT_FALSE(RunFrame(rig.program));
    EXPECT_EQ(rig.sim().lastKey, 0);
    EXPECT_EQ(rig.ball(1).x, x + vx);  // a flight step, not a pass
    for (int f = 0; f < 300 && rig.ball(1).y <= 0; ++f) ASSERT_FALSE(RunFrame(rig.program));
    EXPECT_GT(rig.ball(1).x, 0);  // came down on the right, not passed back
}

TEST(FrameLoop, SpaceAndEscEndAfterTheFrameDelay) {
    struct Case {
        const char* name;
        std::string keys;
        bool inputEnds;
        AnimationOutcome outcome;
        std::uint8_t lastKey;
    };
    const Case cases[] = {
        {"SPACE", "-- S", false, AnimationOutcome::Space, 32},
        {"ESC", "--\x1bS", false, AnimationOutcome::Esc, 27},
        {"end of the input acts as ESC", "--", true, AnimationOutcome::Esc, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopRig rig;
        rig.fake.Type(c.keys);
        rig.fake.inputEnds = c.inputEnds;
        EXPECT_EQ(RunAnimation(rig.program), c.outcome);
        // frame 2 and the ending frame 3 both wait their 10 ms
        EXPECT_EQ(rig.fake.pauses, (std::vector<std::uint16_t>{10, 10}));
        EXPECT_EQ(rig.fake.KeysLeft(), c.inputEnds ? 0u : 1u);  // the S after it is never read
        EXPECT_EQ(rig.sim().soundOn, 1);
        EXPECT_EQ(rig.sim().lastKey, c.lastKey);
        EXPECT_EQ(rig.fake.enterCount, 1);
        EXPECT_EQ(rig.fake.leaveCount, 1);
        EXPECT_FALSE(rig.fake.inGraphics);
        EXPECT_EQ(rig.program.frameBuffer, nullptr);
    }
}

TEST(FrameLoop, AnimationStartValues) {
    LoopRig rig;
    SimState& sim = rig.sim();
    sim.hand = 1;
    sim.pos = 3;
    sim.tick = 40;
    sim.soundOn = 0;
    sim.centreLine = 0;
    sim.frameDelay = 50;
    sim.reverse = 1;
    sim.xScale = 3.3;
    sim.presentDivisor = 3;
    sim.presentCounter = 2;
    sim.dotsMode = 1;
    sim.visibleBalls = "12";
    sim.lastKey = 'x';
    StartAnimation(rig.program);
    EXPECT_EQ(sim.hand, 0);
    EXPECT_EQ(sim.pos, 1);
    EXPECT_EQ(sim.len, 3);
    EXPECT_EQ(sim.tick, 0);
    EXPECT_EQ(sim.soundOn, 1);
    EXPECT_EQ(sim.centreLine, 1);
    EXPECT_EQ(sim.frameDelay, 0);
    EXPECT_EQ(sim.reverse, 0);
    EXPECT_EQ(sim.xScale, 1.0);
    // left as they were
    EXPECT_EQ(sim.presentDivisor, 3);
    EXPECT_EQ(sim.presentCounter, 2);
    EXPECT_EQ(sim.dotsMode, 1);
    EXPECT_EQ(sim.visibleBalls, "12");
    EXPECT_EQ(sim.lastKey, 'x');
    ASSERT_NE(rig.program.frameBuffer, nullptr);
    for (std::uint8_t p : rig.program.frameBuffer->pixels) ASSERT_EQ(p, 0);
    EXPECT_TRUE(rig.fake.inGraphics);
    EXPECT_EQ(rig.ball(1).x, -13);
    EXPECT_EQ(rig.ball(3).x, 13);
}

TEST(FrameLoop, ThrowTonesOfAWholeRun) {
    LoopRig rig;
    StartAnimation(rig.program);
    rig.Frames(53 * 6);
    std::vector<std::uint16_t> hz;
    for (const auto& tone : rig.fake.tones) {
        hz.push_back(tone.hz);
        EXPECT_EQ(tone.durationMs, 10);
    }
    // 5, 3, 1, then the pattern again from the other hand
    EXPECT_EQ(hz, (std::vector<std::uint16_t>{1000, 800, 200, 1000, 800, 200}));
    // the first tone sounds in frame 53, after 26 presented frames
    ASSERT_FALSE(rig.fake.tones.empty());
    EXPECT_NEAR(rig.fake.tones[0].startMs, 26 * 1000.0 / 70.0, 1e-9);
}

}  // namespace
}  // namespace kivo

namespace kivo {
namespace {

int CountColour(const FrameBuffer& frame, int row, std::uint8_t colour) {
    int n = 0;
    for (int x = 0; x < kScreenWidth; ++x) n += frame.pixels[static_cast<std::size_t>(row * kScreenWidth + x)] == colour;
    return n;
}

// A shown picture is the scene of the frame before under this frame's ticker.
TEST(FrameLoop, ShownPictureIsThePreviousSceneUnderThisTicker) {
    test::SimRig rig("531", 3, 2);
    rig.LoadFont();
    rig.sim().presentCounter = 1;  // left by an earlier animation: frame 1 is shown
    StartAnimation(rig.program);
    ASSERT_FALSE(RunFrame(rig.program));
    ASSERT_EQ(rig.fake.presentCount, 1);
    const FrameBuffer& first = rig.fake.lastPresented;
    EXPECT_EQ(CountColour(first, 20, 15), 0);  // no scene yet: the buffer came cleared
    EXPECT_GT(kFrameBytes - static_cast<std::size_t>(std::count(first.pixels.begin(), first.pixels.end(), 0)), 0u);

    ASSERT_FALSE(RunFrame(rig.program));
    ASSERT_FALSE(RunFrame(rig.program));
    ASSERT_EQ(rig.fake.presentCount, 2);
    const FrameBuffer& third = rig.fake.lastPresented;
    EXPECT_EQ(CountColour(third, 20, 15), kScreenWidth);  // the top line of frame 2
    EXPECT_EQ(third.pixels[static_cast<std::size_t>(100 * kScreenWidth + 165)], 15);  // its centre line
    // the glyphs of the ticker sit above the top line
    EXPECT_EQ(CountColour(third, 5, 0), CountColour(first, 5, 0));
}

// A frame's balls are seen under the next frame's ticker; the key read in
// between decides whether that frame shows a picture, but not how the balls
// look in it.
TEST(FrameLoop, KeyBeforeAPictureChangesWhetherItIsShownNotItsScene) {
    constexpr std::size_t kCentre = 100 * kScreenWidth + 165;
    auto frames = [](test::SimRig& rig, int count) {
        for (int f = 0; f < count; ++f) ASSERT_FALSE(RunFrame(rig.program));
    };
    {
        SCOPED_TRACE("- read in a shown frame makes the next one a picture too: the scene of the first");
        // the first frame shown at divisor 2 after which the balls move on screen
        test::SimRig everyFrame("531", 3, 2);
        everyFrame.LoadFont();
        everyFrame.sim().presentDivisor = 1;
        StartAnimation(everyFrame.program);
        frames(everyFrame, 2);
        int shown = 2;
        FrameBuffer before = everyFrame.fake.lastPresented;
        for (;; shown += 2) {
            ASSERT_LT(shown, 400) << "the balls never moved";
            frames(everyFrame, 1);
            if (everyFrame.fake.lastPresented.pixels != before.pixels) break;
            frames(everyFrame, 1);
            before = everyFrame.fake.lastPresented;
        }
        test::SimRig slowed("531", 3, 2);
        slowed.LoadFont();
        StartAnimation(slowed.program);
        for (int f = 1; f < shown; ++f) slowed.fake.TypeKey(0);
        slowed.fake.Type("-");  // read in frame `shown`
        frames(slowed, shown);
        EXPECT_EQ(slowed.sim().presentDivisor, 1);
        EXPECT_EQ(slowed.fake.presentCount, shown / 2);
        EXPECT_TRUE(slowed.fake.lastPresented.pixels == before.pixels);
        frames(slowed, 1);
        ASSERT_EQ(slowed.fake.presentCount, shown / 2 + 1);
        EXPECT_TRUE(slowed.fake.lastPresented.pixels == everyFrame.fake.lastPresented.pixels);
    }
    {
        SCOPED_TRACE("L read in the frame before a picture: the line goes from the picture after");
        test::SimRig rig("531", 3, 2);
        rig.LoadFont();
        StartAnimation(rig.program);
        rig.fake.TypeKey(0);
        rig.fake.TypeKey(0);
        rig.fake.Type("L");
        frames(rig, 4);  // the key in frame 3, frame 4 shown
        ASSERT_EQ(rig.fake.presentCount, 2);
        EXPECT_EQ(rig.fake.lastPresented.pixels[kCentre], 15);
        frames(rig, 2);
        ASSERT_EQ(rig.fake.presentCount, 3);
        EXPECT_EQ(rig.fake.lastPresented.pixels[kCentre], 0);
    }
}

// The strip as text is the ticker's own: the characters it draws, the one it
// lowers, and "REVERSE" when it draws that, frame by frame, also while the
// window scrolls along a pattern longer than 20 characters.
TEST(FrameLoop, ShownTickerIsWhatTheTickerDraws) {
    const std::string pattern = "5313!5315313!53153135315313531";  // 30 characters
    test::SimRig rig(pattern, 3, 2);
    rig.LoadFont();
    rig.sim().presentDivisor = 1;  // every frame is shown
    StartAnimation(rig.program);
    const GlyphFont& font = *rig.program.glyphFont;
    std::size_t scrolled = 0, reversed = 0;
    for (int f = 0; f < 2000; ++f) {
        rig.fake.tickers.clear();
        ASSERT_FALSE(RunFrame(rig.program));
        ASSERT_EQ(rig.fake.tickers.size(), 1u) << "frame " << f;
        const auto& shown = rig.fake.tickers[0];
        ASSERT_LE(shown.text.size(), 20u);
        ASSERT_GE(shown.highlighted, 0);
        ASSERT_LT(shown.highlighted, static_cast<int>(shown.text.size()));
        // the strip drawn character by character from what was shown
        FrameBuffer expected;
        for (std::size_t k = 0; k < shown.text.size(); ++k)
            DrawText(expected, font, static_cast<int>(16 * k), static_cast<int>(k) == shown.highlighted ? 4 : 0,
                     shown.text.substr(k, 1), 0);
        const FrameBuffer& presented = rig.fake.lastPresented;
        ASSERT_TRUE(std::equal(presented.pixels.begin(), presented.pixels.begin() + kTickerRows * kScreenWidth,
                               expected.pixels.begin()))
            << "frame " << f << ": " << shown.text << " at " << shown.highlighted;
        ASSERT_EQ(shown.reverse, presented.pixels[static_cast<std::size_t>(190 * kScreenWidth + 210)] != 0) << f;
        ASSERT_NE(pattern.find(shown.text), std::string::npos) << "a piece of the pattern";
        scrolled += shown.text != pattern.substr(0, 20);
        reversed += shown.reverse;
    }
    EXPECT_GT(scrolled, 0u) << "the window moved along the pattern";
    EXPECT_GT(reversed, 0u);
    EXPECT_LT(reversed, 2000u);
}

}  // namespace
}  // namespace kivo
