// The trace that kivo-export writes: one row a frame at the end of the frame,
// reals that read back to the same double, tone rows; checked against the
// worked beat example, a whole flight of a 3, and the key script.
#include <cmath>

#include "support/export_rig.hpp"
#include "support/csv_fields.hpp"

namespace kivo::test {
namespace {

struct Trace {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;  // rows[f - 1] is frame f
    std::vector<std::pair<std::uint32_t, std::uint16_t>> tones;
    std::vector<std::string> order;  // "f" + frame or "t" + frame, in file order

    int Column(const std::string& name) const {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return static_cast<int>(i);
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    const std::string& At(std::uint32_t frame, const std::string& name) const {
        return rows.at(frame - 1).at(static_cast<std::size_t>(Column(name)));
    }
    long Int(std::uint32_t frame, const std::string& name) const { return std::stol(At(frame, name)); }
    double Real(std::uint32_t frame, const std::string& name) const { return std::strtod(At(frame, name).c_str(), nullptr); }
};

using test::Fields;

Trace ReadTrace(const std::string& path) {
    Trace trace;
    std::istringstream in(ReadText(path));
    std::string line;
    std::getline(in, line);
    trace.header = Fields(line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields = Fields(line);
        if (fields[0] == "tone") {
            EXPECT_EQ(fields.size(), 3u) << line;
            trace.tones.emplace_back(std::stoul(fields[1]), static_cast<std::uint16_t>(std::stoul(fields[2])));
            trace.order.push_back("t" + fields[1]);
            continue;
        }
        EXPECT_EQ(fields.size(), trace.header.size()) << line;
        EXPECT_EQ(std::stoul(fields[0]), trace.rows.size() + 1) << "rows go frame by frame";
        trace.order.push_back("f" + fields[0]);
        trace.rows.push_back(std::move(fields));
    }
    return trace;
}

using TraceTest = ExportRig;

// 5+3S1. with 3 balls: beats at 53, 54, 107, 160, then the same with the hands
// swapped from 213; the "+" puts the second beat one frame after the first.
TEST_F(TraceTest, FollowsTheWorkedBeatExample) {
    const Run run = Export({"5+3S1.", "--balls", "3", "--frames", "330", "--trace", "t.csv", "--font", fontPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Trace trace = ReadTrace(dir + "/t.csv");
    ASSERT_EQ(trace.rows.size(), 330u);
    EXPECT_EQ(std::vector<std::string>(trace.header.begin(), trace.header.begin() + 10),
              (std::vector<std::string>{"frame", "presented", "hand", "pos", "tick", "reverse", "modifiers",
                                        "presentDivisor", "frameDelay", "xScale"}));
    EXPECT_EQ(trace.header.size(), 10u + 3 * 5);

    struct Beat {
        std::uint32_t frame;
        long pos, hand, tick;
        std::string modifiers;
    };
    // the state after each beat's advance
    const std::vector<Beat> beats = {
        {53, 3, 1, 52, ""}, {54, 5, 1, 0, "S"},  {107, 6, 0, 0, "."},  {160, 1, 1, 0, ""},
        {213, 3, 0, 52, ""}, {214, 5, 0, 0, "S"}, {267, 6, 1, 0, "."}, {320, 1, 0, 0, ""},
    };
    std::vector<std::uint32_t> beatFrames;
    long pos = 1;
    for (std::uint32_t f = 1; f <= 330; ++f) {
        if (trace.Int(f, "pos") != pos) beatFrames.push_back(f);
        pos = trace.Int(f, "pos");
        EXPECT_EQ(trace.Int(f, "presented"), f % 2 == 0 ? 1 : 0) << f;
    }
    EXPECT_EQ(beatFrames, (std::vector<std::uint32_t>{53, 54, 107, 160, 213, 214, 267, 320}));
    for (const Beat& beat : beats) {
        SCOPED_TRACE(beat.frame);
        EXPECT_EQ(trace.Int(beat.frame, "pos"), beat.pos);
        EXPECT_EQ(trace.Int(beat.frame, "hand"), beat.hand);
        EXPECT_EQ(trace.Int(beat.frame, "tick"), beat.tick);
        EXPECT_EQ(trace.At(beat.frame, "modifiers"), beat.modifiers);
    }

    // the 5, the 3 and the 1 sound; the "." beat does not
    ASSERT_GE(trace.tones.size(), 3u);
    EXPECT_EQ(trace.tones[0], (std::pair<std::uint32_t, std::uint16_t>{53, 1000}));
    EXPECT_EQ(trace.tones[1], (std::pair<std::uint32_t, std::uint16_t>{54, 800}));
    EXPECT_EQ(trace.tones[2], (std::pair<std::uint32_t, std::uint16_t>{107, 200}));
    for (const auto& tone : trace.tones) EXPECT_NE(tone.first, 160u);
    // a tone row stands just before the row of its frame
    for (std::size_t i = 0; i + 1 < trace.order.size(); ++i)
        if (trace.order[i][0] == 't') {
            EXPECT_EQ("f" + trace.order[i].substr(1), trace.order[i + 1]);
        }

    // every real reads back to the double the core held at the end of the frame
    RecordingSession session;
    const RecorderPlatform& recorder = session.Recorder();
    const Program& program = session.ProgramRecord();
    ASSERT_TRUE(session.Prepare({"5+3S1.", std::string("3"), {}, {13}}).empty());
    session.SetFont(std::make_unique<GlyphFont>());
    std::size_t mismatches = 0;
    session.Record(RecordingLimit{330, 0}, [&]() {
        const std::uint32_t f = recorder.Frame();
        for (int i = 1; i <= 3; ++i) {
            const Ball& ball = program.balls[i];
            const std::string n = std::to_string(i);
            if (trace.Real(f, "x" + n) != ball.x || trace.Real(f, "y" + n) != ball.y ||
                trace.Real(f, "vx" + n) != ball.vx || trace.Real(f, "vy" + n) != ball.vy ||
                trace.Int(f, "inFlight" + n) != ball.inFlight)
                ++mismatches;
        }
        return true;
    });
    EXPECT_EQ(mismatches, 0u);
    ASSERT_EQ(recorder.tones.size(), trace.tones.size());
    for (std::size_t i = 0; i < trace.tones.size(); ++i) {
        EXPECT_EQ(recorder.tones[i].frame, trace.tones[i].first);
        EXPECT_EQ(recorder.tones[i].hz, trace.tones[i].second);
    }
}

// The pattern 3: the left hand throws ball 1 in frame 53; it flies 147 steps,
// peaks near -27.28 and comes down 29.9145 to the right of where it left.
TEST_F(TraceTest, AWholeFlightOfAThree) {
    const Run run = Export({"3", "--frames", "210", "--trace", "t.csv", "--font", fontPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Trace trace = ReadTrace(dir + "/t.csv");
    ASSERT_EQ(trace.rows.size(), 210u);
    ASSERT_FALSE(trace.tones.empty());
    EXPECT_EQ(trace.tones[0], (std::pair<std::uint32_t, std::uint16_t>{53, 800}));

    EXPECT_EQ(trace.Int(52, "inFlight1"), 0);
    EXPECT_EQ(trace.Real(52, "y1"), 0.1);
    EXPECT_NEAR(trace.Real(53, "y1"), -1 - 0.72, 1e-12);  // the first step is in the launch frame
    EXPECT_NEAR(trace.Real(53, "vy1"), 0.71, 1e-12);
    EXPECT_NEAR(trace.Real(53, "vx1"), 0.2395, 1e-12);
    double highest = 0;
    for (std::uint32_t f = 53; f <= 198; ++f) {
        EXPECT_LE(trace.Real(f, "y1"), 0) << f;
        EXPECT_EQ(trace.Int(f, "inFlight1"), 1) << f;
        highest = std::min(highest, trace.Real(f, "y1"));
    }
    EXPECT_NEAR(highest, -27.28, 0.005);
    EXPECT_EQ(trace.Real(199, "y1"), 0.1);  // the 147th step lands
    EXPECT_EQ(trace.Int(199, "inFlight1"), 1);
    EXPECT_EQ(trace.Int(200, "inFlight1"), 0);
    EXPECT_NEAR(trace.Real(199, "x1") - trace.Real(52, "x1"), 22.9145 - -7, 1e-9);
}

// Scripted keys reach the key poll of their frames, one code a frame; the
// start key reaches the first frame's ball pass as read; ESC ends the record.
TEST_F(TraceTest, KeysArriveFrameByFrame) {
    Run run = Export({"531", "--keys", "10:W,10:w,20:RIGHT,30:-,40:ESC,41:Q", "--start-key", "M", "--frames", "100",
                      "--trace", "t.csv", "--font", fontPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Trace trace = ReadTrace(dir + "/t.csv");
    EXPECT_EQ(trace.rows.size(), 40u) << "ESC read in frame 40 ends the recording after it";

    EXPECT_GT(trace.Real(1, "x1"), 0) << "M as the start key passes ball 1 to the right";
    EXPECT_LT(trace.Real(1, "x2"), 0);
    EXPECT_EQ(trace.Real(9, "xScale"), 1.0);
    EXPECT_EQ(trace.Real(10, "xScale"), 1.0 + 0.1);
    EXPECT_EQ(trace.Real(11, "xScale"), 1.0 + 0.1 + 0.1);
    // RIGHT is 0 then 77 (M): read in frames 20 and 21, passing in 22
    EXPECT_GT(trace.Real(21, "x1"), 0);
    EXPECT_LT(trace.Real(22, "x1"), 0);
    EXPECT_EQ(trace.Int(29, "presentDivisor"), 2);
    EXPECT_EQ(trace.Int(30, "presentDivisor"), 1);
    for (std::uint32_t f = 31; f <= 40; ++f) EXPECT_EQ(trace.Int(f, "presented"), 1) << f;

    run = Export({"531", "--start-key", "m", "--frames", "3", "--trace", "t.csv", "--font", fontPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_LT(ReadTrace(dir + "/t.csv").Real(1, "x1"), 0) << "a lower-case m passes nothing";

    // RIGHT is 0 then 77: the first frame's pass sees the 0, its key poll the 77
    run = Export({"531", "--start-key", "RIGHT", "--frames", "3", "--trace", "t.csv", "--font", fontPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    trace = ReadTrace(dir + "/t.csv");
    EXPECT_LT(trace.Real(1, "x1"), 0);
    EXPECT_GT(trace.Real(2, "x1"), 0);

    run = Export({"531", "--start-key", "SPACE", "--frames", "3", "--trace", "t.csv", "--font", fontPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadTrace(dir + "/t.csv").rows.size(), 3u) << "SPACE as the start key does not end the display";
}

// --seconds counts the animation's clock: 70 pictures a second at the start
// speed, plus the 10 ms of every tone and the frame delays.
TEST_F(TraceTest, SecondsRunTheAnimationClock) {
    Run run = Export({"531", "--seconds", "1", "--trace", "t.csv", "--font", fontPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Trace trace = ReadTrace(dir + "/t.csv");
    // one tone at frame 53 (10 ms) and one at 106: 1 s = 70 refreshes less one
    EXPECT_EQ(trace.tones.size(), 2u);
    EXPECT_EQ(trace.rows.size(), 138u);

    run = Export({"531", "--seconds", "1", "--keys", "1:-,2:-,3:-", "--trace", "t.csv", "--font", fontPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    trace = ReadTrace(dir + "/t.csv");
    EXPECT_EQ(trace.Int(3, "frameDelay"), 20);
    // frame 2 takes a refresh and 10 ms, every frame from the third on a
    // refresh and 20 ms, and the tone of frame 53 is never reached
    EXPECT_EQ(trace.rows.size(), 31u);
}

}  // namespace
}  // namespace kivo::test
