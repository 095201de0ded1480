// The pause: the host holds the real frame loop in WaitRetrace, keys typed
// meanwhile wait in the buffer, and the animation goes on as if no time had
// passed: the same keys with and without a pause give the same frames.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/key_buffer.hpp"
#include "hosts/common/pause_state.hpp"
#include "sim/frame_loop.hpp"
#include "support/fake_platform.hpp"

namespace kivo {
namespace {

constexpr char kPauseKey = '\x01';  // in the scripts below: a press of the pause key

// The test host with the keyboard buffer and pause of the real hosts: at the
// retrace of frame n the keys of typedAt[n] arrive (the pumps), and while
// paused each step of the hold brings the next entry of heldSteps.
class PausingHost : public test::FakePlatform {
public:
    std::map<int, std::string> typedAt;
    std::vector<std::string> heldSteps;
    std::size_t stepsTaken = 0;
    int holds = 0;
    bool inGraphicsMode = true;

    bool KeyWaiting() override { return !keys.Empty(); }
    std::optional<std::uint8_t> GetKey() override { return keys.Pop(); }
    void WaitRetrace() override {
        FakePlatform::WaitRetrace();
        const auto typed = typedAt.find(retraceCount);
        if (typed != typedAt.end()) Deliver(typed->second);
        pause.Take(keys, inGraphicsMode);
        if (!pause.Paused()) return;
        ++holds;
        pause.Hold([&] {
            if (stepsTaken == heldSteps.size()) return false;
            Deliver(heldSteps[stepsTaken++]);
            pause.Take(keys, inGraphicsMode);
            return true;
        });
    }
    void Deliver(const std::string& script) {
        for (const char ch : script) {
            if (ch == kPauseKey) {
                keys.PressPause();
            } else {
                keys.PushChar(static_cast<std::uint8_t>(ch));
            }
        }
    }

    KeyBuffer keys;
    PauseState pause;
};

// One line a frame: everything the frame loop keeps and what it showed.
std::vector<std::string> Trace(PausingHost& host, int frames) {
    Program program(host);
    program.glyphFont = std::make_unique<GlyphFont>();
    for (std::size_t i = 0; i < program.glyphFont->size(); ++i) (*program.glyphFont)[i] = std::uint8_t(i % 7);
    program.pattern = "531";
    program.sim.ballCount = 3;
    program.sim.leftBalls = 2;
    program.sim.rightBalls = 1;
    program.sim.vScale = 0.42135;
    program.sim.presentDivisor = 2;
    program.sim.visibleBalls = "0123456789";
    StartAnimation(program);
    std::vector<std::string> trace;
    for (int f = 0; f < frames; ++f) {
        const bool ends = RunFrame(program);
        const SimState& sim = program.sim;
        std::ostringstream line;
        line << "tick " << sim.tick << " pos " << sim.pos << " hand " << int(sim.hand) << " key " << int(sim.lastKey)
             << " sound " << int(sim.soundOn) << " line " << int(sim.centreLine) << " x " << sim.xScale << " balls "
             << sim.visibleBalls << " shown " << host.presentCount << " tones " << host.tones.size();
        for (int i = 1; i <= 3; ++i) line << " (" << program.balls[i].x << "," << program.balls[i].y << ")";
        std::uint64_t hash = 1469598103934665603ull;
        for (const std::uint8_t pixel : host.lastPresented.pixels) hash = (hash ^ pixel) * 1099511628211ull;
        line << " picture " << hash;
        trace.push_back(line.str());
        if (ends) break;
    }
    return trace;
}

TEST(Pause, TheAnimationGoesOnAsIfNoTimeHadPassed) {
    PausingHost plain;
    plain.typedAt = {{100, "L2S"}, {300, "W"}};
    const std::vector<std::string> expected = Trace(plain, 700);
    ASSERT_EQ(expected.size(), 700u);
    const auto tones = plain.tones;

    struct Case {
        const char* what;
        std::map<int, std::string> typedAt;
        std::vector<std::string> heldSteps;
        int holds;
    };
    const std::string pause(1, kPauseKey);
    const Case cases[] = {
        {"keys typed while paused wait in the buffer",
         {{100, pause}, {300, "W"}}, {"L", "", "2S", pause}, 1},
        {"typed before the pause, resumed with keys after it",
         {{100, "L" + pause}, {300, "W"}}, {"2", "S" + pause}, 1},
        {"two pauses, one of them with nothing typed",
         {{100, "L2S" + pause}, {300, pause + "W"}}, {"", pause, "", "", pause}, 2},
        {"pressed twice before the frame: no hold", {{100, pause + "L2S" + pause}, {300, "W"}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PausingHost paused;
        paused.typedAt = c.typedAt;
        paused.heldSteps = c.heldSteps;
        const std::vector<std::string> trace = Trace(paused, 700);
        EXPECT_EQ(paused.holds, c.holds);
        EXPECT_EQ(paused.stepsTaken, c.heldSteps.size()) << "every step of the hold was taken";
        EXPECT_FALSE(paused.pause.Paused());
        ASSERT_EQ(trace.size(), expected.size());
        for (std::size_t f = 0; f < trace.size(); ++f) ASSERT_EQ(trace[f], expected[f]) << "frame " << f;
        ASSERT_EQ(paused.tones.size(), tones.size());
        for (std::size_t t = 0; t < tones.size(); ++t) {
            EXPECT_EQ(paused.tones[t].hz, tones[t].hz);
            EXPECT_EQ(paused.tones[t].startMs, tones[t].startMs);
        }
    }
}

TEST(Pause, EscTypedWhilePausedActsOnResumeAndAHoldWithoutInputEnds) {
    PausingHost host;
    host.typedAt = {{50, std::string(1, kPauseKey)}};
    host.heldSteps = {"\x1b", std::string(1, kPauseKey)};
    const std::vector<std::string> trace = Trace(host, 700);
    EXPECT_EQ(host.holds, 1);
    // every second frame is shown: the 50th retrace is in frame 100, whose key poll reads the ESC
    EXPECT_EQ(trace.size(), 100u) << "ESC ends the loop in the frame of the pause";

    // a hold that no input can end any more resumes by itself
    PausingHost stranded;
    stranded.typedAt = {{50, std::string(1, kPauseKey)}};
    EXPECT_EQ(Trace(stranded, 120).size(), 120u);
    EXPECT_EQ(stranded.holds, 1);
}

TEST(PauseState, PressesClosesAndTheGraphicsMode) {
    struct Case {
        const char* what;
        int presses;
        bool close;
        bool inGraphics;
        bool pausedBefore;
        bool pausedAfter;
        std::string keysAfter;  // the buffer held "ab" before
    };
    const Case cases[] = {
        {"a press pauses", 1, false, true, false, true, "ab"},
        {"a press resumes", 1, false, true, true, false, "ab"},
        {"two presses cancel", 2, false, true, false, false, "ab"},
        {"outside the graphics mode a press is nothing", 1, false, false, false, false, "ab"},
        {"leaving the graphics mode ends a pause", 0, false, false, true, false, "ab"},
        {"a close while paused resumes with ESC first", 0, true, true, true, false, "\x1b"},
        {"a close unpaused leaves the keys in turn", 0, true, true, false, false, "ab"},
    };
    for (const Case& c : cases) {
        PauseState pause;
        KeyBuffer keys;
        if (c.pausedBefore) {
            keys.PressPause();
            pause.Take(keys, true);
        }
        keys.PushChar('a');
        keys.PushChar('b');
        for (int i = 0; i < c.presses; ++i) keys.PressPause();
        if (c.close) keys.RequestClose();
        pause.Take(keys, c.inGraphics);
        EXPECT_EQ(pause.Paused(), c.pausedAfter) << c.what;
        std::string left;
        while (auto key = keys.Pop()) left += static_cast<char>(*key);
        EXPECT_EQ(left, c.keysAfter) << c.what;
        EXPECT_EQ(keys.TakePausePresses(), 0) << c.what;
        EXPECT_FALSE(keys.TakeCloseRequest()) << c.what;
    }
}

}  // namespace
}  // namespace kivo
