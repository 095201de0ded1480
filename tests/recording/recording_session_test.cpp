// The recording session: seconds on the recorder's clock, the limits and the
// caller's stop, and the end of what the recording shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "recording/recording_session.hpp"

namespace kivo {
namespace {

// At 7000 ticks a second, 0.0004 s is 2.8 ticks and rounds to 3. Zero, tiny and negative times all
// become 1 tick, because 0 ticks in a limit stands for no time limit, as the 25-frame recording
// below relies on.
TEST(RecordingLimit, SecondsToTheNearestTickAndAtLeastOne) {
    const struct {
        double seconds;
        std::int64_t ticks;
    } cases[] = {
        {10, 70000}, {1.5, 10500}, {0.0005, 4} /* 3.5 ticks, halves away from 0 */, {0.0004, 3},
        {0, 1},      {1e-9, 1},    {-2, 1},
    };
    for (const auto& c : cases) {
        const RecordingLimit limit = RecordingLimit::Seconds(c.seconds);
        EXPECT_EQ(limit.ticks, c.ticks) << c.seconds;
        EXPECT_EQ(limit.frames, 0u) << c.seconds;
    }
}

// A session of 531 with its proposals and Enter at the key wait.
class Session : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty string means the setup was accepted; a refusal returns its message instead.
        ASSERT_EQ(session.Prepare(RecordingSetup{"531", {}, {}}), "");
        session.SetFont(std::make_unique<GlyphFont>());
        session.onPresent = [this](const PresentedFrame& shown) { times.push_back(shown.time); };
    }
    RecordingSession session;
    std::vector<std::int64_t> times;
};

TEST_F(Session, TheEndIsTheLastPictureAndItsRefresh) {
    EXPECT_FALSE(session.AnyPresented());
    EXPECT_EQ(session.EndTime(), 0) << "nothing shown yet";
    const RecordingResult result = session.Record(RecordingLimit::Seconds(2));
    // The clock may run past the limit, so only a lower bound is checked.
    EXPECT_GE(session.Recorder().Clock(), 2 * kTicksPerSecond);
    EXPECT_GT(result.frames, 0u);
    ASSERT_FALSE(times.empty());
    EXPECT_TRUE(session.AnyPresented());
    EXPECT_LE(times.back(), session.Recorder().Clock());
    // The end is counted from the clock, one refresh on, not from the last entry in times, which
    // may be earlier.
    EXPECT_EQ(session.EndTime(), session.Recorder().Clock() + kTicksPerRefresh);
}

TEST_F(Session, AFrameLimitOrTheCallerEndsIt) {
    EXPECT_EQ(session.Record(RecordingLimit{25, 0}).frames, 25u);
    EXPECT_EQ(session.Recorder().Frame(), 25u);

    // A fresh session, since the fixture's recorder already stands at frame 25.
    RecordingSession stopped;
    ASSERT_EQ(stopped.Prepare(RecordingSetup{"3", {}, {}}), "");
    stopped.SetFont(std::make_unique<GlyphFont>());
    const RecorderPlatform& recorder = stopped.Recorder();
    // Neither limit is set, so only the callback ends this: true goes on, and false at Frame() 7
    // stops with exactly 7 frames.
    EXPECT_EQ(stopped.Record(RecordingLimit{}, [&] { return recorder.Frame() < 7; }).frames, 7u);
}

TEST(RecordingSession, ARefusedAnswerIsTheProgramsLine) {
    RecordingSession session;
    EXPECT_EQ(session.Prepare(RecordingSetup{"531", std::string("21"), {}}), "A number from 0 to 20 please.");
    EXPECT_EQ(session.EndTime(), 0);
}

}  // namespace
}  // namespace kivo
