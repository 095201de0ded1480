// The hands and the juggler as kivo-export --trace records them, judged from
// the trace alone: the balls' columns say which balls each hand holds (those
// down at hand level on its side of the centre) and when it throws (a ball of
// its side leaving hand level); the hands' columns must follow.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "sim/hands.hpp"
#include "sim/tables.hpp"
#include "support/csv_fields.hpp"
#include "support/export_rig.hpp"

namespace kivo::test {
namespace {

struct Point {
    double x = 0;
    double y = 0;
};

struct Frame {
    std::vector<Point> balls;
    std::vector<double> vx, vy;
    Point hand[2];
    Point elbow[2];
};

struct HandsTrace {
    std::vector<Frame> frames;  // frames[f - 1] is frame f
    bool elbows = false;
};

HandsTrace ReadHandsTrace(const std::string& text) {
    HandsTrace trace;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = Fields(line);
    auto column = [&](const std::string& name) -> std::ptrdiff_t {
        for (std::size_t c = 0; c < header.size(); ++c)
            if (header[c] == name) return static_cast<std::ptrdiff_t>(c);
        return -1;
    };
    std::size_t balls = 0;
    while (column("x" + std::to_string(balls + 1)) >= 0) ++balls;
    const std::ptrdiff_t hands = column("leftHandX");
    const std::ptrdiff_t elbows = column("leftElbowX");
    EXPECT_GE(hands, 0) << "no hands' columns in " << line;
    if (hands < 0) return trace;
    trace.elbows = elbows >= 0;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Fields(line);
        if (f[0] == "tone") continue;
        auto at = [&](std::ptrdiff_t c) { return std::strtod(f[static_cast<std::size_t>(c)].c_str(), nullptr); };
        Frame frame;
        for (std::size_t i = 1; i <= balls; ++i) {
            frame.balls.push_back({at(column("x" + std::to_string(i))), at(column("y" + std::to_string(i)))});
            frame.vx.push_back(at(column("vx" + std::to_string(i))));
            frame.vy.push_back(at(column("vy" + std::to_string(i))));
        }
        for (int s = 0; s < 2; ++s) {
            frame.hand[s] = {at(hands + 2 * s), at(hands + 2 * s + 1)};
            if (trace.elbows) frame.elbow[s] = {at(elbows + 2 * s), at(elbows + 2 * s + 1)};
        }
        trace.frames.push_back(std::move(frame));
    }
    return trace;
}

int Side(double x) { return x > 0 ? 1 : 0; }

// The balls hand s holds in frame k (0-based), by index.
std::vector<std::size_t> HeldBy(const Frame& frame, int s) {
    std::vector<std::size_t> held;
    for (std::size_t i = 0; i < frame.balls.size(); ++i)
        if (frame.balls[i].y > 0 && Side(frame.balls[i].x) == s) held.push_back(i);
    return held;
}

// The balls hand s throws in frame k: at hand level on its side the frame before, in the air now.
std::vector<std::size_t> ThrownBy(const HandsTrace& trace, std::size_t k, int s) {
    std::vector<std::size_t> thrown;
    if (k == 0) return thrown;
    const Frame& before = trace.frames[k - 1];
    const Frame& now = trace.frames[k];
    for (std::size_t i = 0; i < now.balls.size(); ++i)
        if (before.balls[i].y > 0 && now.balls[i].y <= 0 && Side(before.balls[i].x) == s) thrown.push_back(i);
    return thrown;
}

bool Same(Point a, Point b) { return a.x == b.x && a.y == b.y; }
double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct Case {
    std::string pattern;
    bool standard = false;
    double turnBound = 0.4;  // the largest change of an empty hand's speed in a frame
};

class HandsTraceTest : public ExportRig {
protected:
    HandsTrace Traced(const Case& c, const std::string& figure, int frames,
                      const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {c.pattern, figure, "--frames", std::to_string(frames), "--trace", "t.csv",
                                         "--font", fontPath};
        if (c.standard) args.insert(args.end(), {"--notation", "standard"});
        args.insert(args.end(), more.begin(), more.end());
        const Run run = Export(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return ReadHandsTrace(ReadText(dir + "/t.csv"));
    }
};

const std::vector<Case> kCases = {
    {"3"}, {"5"}, {"7"}, {"531"}, {"441"},
    // a 9 thrown six frames before the same hand catches a 3 far outside: the
    // hand must dash there
    {"97531", false, 2.5},
    {"(4,2x)*", true}, {"[43]14", true}, {"b97531", true}, {"(6x,4)*", true},
};

TEST_F(HandsTraceTest, HandFollowsItsBallsAndMovesSmoothlyBetween) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pattern);
        const HandsTrace trace = Traced(c, "--hands", 3000);
        ASSERT_EQ(trace.frames.size(), 3000u);
        // the fastest throw sets the step bound: from hand level up to the
        // launch height, and on with the ball for a frame (or back) at its speed
        double fastest = 0;
        for (std::size_t k = 1; k < trace.frames.size(); ++k)
            for (int s = 0; s < 2; ++s)
                for (std::size_t i : ThrownBy(trace, k, s))
                    fastest = std::max(fastest, std::hypot(trace.frames[k].vx[i], trace.frames[k].vy[i]));
        ASSERT_GT(fastest, 0) << "nothing was thrown";
        const double stepBound = 1.1 + 2 * (fastest + 0.01);

        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE(s == 0 ? "left hand" : "right hand");
            int throws = 0;
            int catchesMet = 0;
            std::set<std::size_t> turning;  // frames whose speed change follows a throw's jump
            for (std::size_t k = 0; k < trace.frames.size(); ++k) {
                const Frame& frame = trace.frames[k];
                const std::vector<std::size_t> thrown = ThrownBy(trace, k, s);
                const std::vector<std::size_t> held = HeldBy(frame, s);
                if (!thrown.empty()) {
                    ++throws;
                    turning.insert({k, k + 1, k + 2});
                    bool atLaunch = false;
                    for (std::size_t i : thrown) atLaunch = atLaunch || Same(frame.hand[s], frame.balls[i]);
                    EXPECT_TRUE(atLaunch) << "frame " << k + 1 << ": not at the launch point";
                } else if (!held.empty()) {
                    bool atBall = false;
                    for (std::size_t i : held) atBall = atBall || Same(frame.hand[s], frame.balls[i]);
                    EXPECT_TRUE(atBall) << "frame " << k + 1 << ": holds a ball elsewhere";
                    // a catch: the hand was already where the ball came down
                    if (k > 0 && HeldBy(trace.frames[k - 1], s).empty()) {
                        ++catchesMet;
                        EXPECT_LE(Distance(trace.frames[k - 1].hand[s], frame.hand[s]), stepBound);
                    }
                }
                if (k == 0) continue;
                const Frame& before = trace.frames[k - 1];
                // several balls at once in a hand may lie apart; it is at one of them
                if (held.size() > 1 || HeldBy(before, s).size() > 1) {
                    turning.insert({k, k + 1});
                    continue;
                }
                EXPECT_LE(Distance(before.hand[s], frame.hand[s]), stepBound) << "frame " << k + 1;
                // an empty hand's speed changes smoothly up to the catch, which
                // stops it with the ball (the ball's motion in the hand is its own)
                if (k < 2 || turning.count(k) || !HeldBy(trace.frames[k - 2], s).empty() ||
                    !HeldBy(before, s).empty())
                    continue;
                const Point& p0 = trace.frames[k - 2].hand[s];
                const Point& p1 = before.hand[s];
                const Point& p2 = frame.hand[s];
                const double turn = std::hypot(p2.x - 2 * p1.x + p0.x, p2.y - 2 * p1.y + p0.y);
                EXPECT_LE(turn, c.turnBound) << "frame " << k + 1;
            }
            EXPECT_GT(throws, 5);
            EXPECT_GT(catchesMet, 5);
        }
    }
}

// In the cascades and 531 each hand throws every second beat and holds one
// ball at a time, so that its cycle is two beats, what it holds plus what it
// is empty, and (flight + dwell) x hands = (vacant + dwell) x balls in frames.
TEST_F(HandsTraceTest, ShannonsTheoremHoldsInFrames) {
    const std::vector<std::pair<std::string, int>> patterns = {{"3", 3}, {"5", 5}, {"7", 7}, {"531", 3}};
    for (const auto& [pattern, balls] : patterns) {
        SCOPED_TRACE(pattern);
        const int beat = static_cast<int>(std::floor(BeatTable[static_cast<std::size_t>(balls)] * 3.5)) + 1;
        const HandsTrace trace = Traced({pattern}, "--hands", 5000);
        ASSERT_EQ(trace.frames.size(), 5000u);
        ASSERT_EQ(trace.frames[0].balls.size(), static_cast<std::size_t>(balls));
        // the left hand's throws after the start has settled
        std::vector<std::size_t> leftThrows;
        for (std::size_t k = 1500; k < trace.frames.size(); ++k)
            if (!ThrownBy(trace, k, 0).empty()) leftThrows.push_back(k);
        ASSERT_GE(leftThrows.size(), 7u);
        // a window of whole cycles of the pattern: its length in beats, twice
        // over (an odd period swaps the hands), from one left throw
        const std::size_t cycleBeats = 2 * pattern.size();
        const std::size_t from = leftThrows[0];
        const std::size_t to = from + cycleBeats * static_cast<std::size_t>(beat) * 2;
        ASSERT_LT(to, trace.frames.size());

        long flight = 0, dwell = 0, vacant = 0, throws = 0;
        for (std::size_t k = from; k < to; ++k) {
            const Frame& frame = trace.frames[k];
            for (const Point& ball : frame.balls)
                if (ball.y <= 0) ++flight;
            for (int s = 0; s < 2; ++s) {
                const std::size_t held = HeldBy(frame, s).size();
                EXPECT_LE(held, 1u) << "frame " << k + 1;
                if (held == 0) ++vacant;
                else ++dwell;
                throws += static_cast<long>(ThrownBy(trace, k, s).size());
            }
        }
        // one throw a beat
        EXPECT_EQ(throws * beat, static_cast<long>(to - from));
        // per throw: (flight + dwell) x 2 hands = (vacant + dwell) x balls
        EXPECT_EQ((flight + dwell) * 2, (vacant + dwell) * balls);
        EXPECT_GT(dwell, 0);
        EXPECT_GT(vacant, 0);
        // each hand's cycle, from one of its throws to the next, is two beats
        for (int s = 0; s < 2; ++s) {
            std::vector<std::size_t> own;
            for (std::size_t k = from; k < to; ++k)
                if (!ThrownBy(trace, k, s).empty()) own.push_back(k);
            ASSERT_GE(own.size(), 2u);
            for (std::size_t n = 1; n < own.size(); ++n) EXPECT_EQ(own[n] - own[n - 1], 2u * beat);
        }
    }
}

// The juggler's arms keep their lengths in every frame, each elbow on the side
// of its shoulder-to-hand line away from the centre.
TEST_F(HandsTraceTest, ArmsKeepTheirLengthsWithTheElbowOutside) {
    for (const Case& c : std::vector<Case>{{"3"}, {"531"}, {"97531"}, {"(4,2x)*", true}, {"[43]14", true}}) {
        SCOPED_TRACE(c.pattern);
        const HandsTrace trace = Traced(c, "--juggler", 2000);
        ASSERT_TRUE(trace.elbows);
        for (std::size_t k = 0; k < trace.frames.size(); ++k) {
            const Frame& frame = trace.frames[k];
            for (int s = 0; s < 2; ++s) {
                const double outward = s == 0 ? -1 : 1;
                const Point shoulder{outward * kShoulderX, kShoulderY};
                const Point elbow = frame.elbow[s];
                const Point hand = frame.hand[s];
                EXPECT_NEAR(Distance(shoulder, elbow), kUpperArm, 1e-9) << "frame " << k + 1;
                EXPECT_NEAR(Distance(elbow, hand), kForearm, 1e-9) << "frame " << k + 1;
                // the elbow mirrored across the shoulder-to-hand line is not further out
                const double dx = hand.x - shoulder.x;
                const double dy = hand.y - shoulder.y;
                const double t = ((elbow.x - shoulder.x) * dx + (elbow.y - shoulder.y) * dy) / (dx * dx + dy * dy);
                const double mirroredX = 2 * (shoulder.x + t * dx) - elbow.x;
                EXPECT_GE(outward * elbow.x, outward * mirroredX - 1e-9) << "frame " << k + 1;
            }
        }
    }
}

// The pass key moves a held ball to the other side at once: the hand there
// takes it where it is.
TEST_F(HandsTraceTest, APassedBallIsHeldWhereItLands) {
    const HandsTrace trace = Traced({"3"}, "--hands", 700, {"--keys", "300:M,420:RIGHT,421:M"});
    int passes = 0;
    for (std::size_t k = 1; k < trace.frames.size(); ++k) {
        const Frame& before = trace.frames[k - 1];
        const Frame& now = trace.frames[k];
        for (std::size_t i = 0; i < now.balls.size(); ++i) {
            if (!(before.balls[i].y > 0 && now.balls[i].y > 0 && Side(before.balls[i].x) != Side(now.balls[i].x)))
                continue;
            ++passes;
            const int s = Side(now.balls[i].x);
            bool atBall = false;
            for (std::size_t j : HeldBy(now, s)) atBall = atBall || Same(now.hand[s], now.balls[j]);
            EXPECT_TRUE(atBall) << "frame " << k + 1;
        }
    }
    EXPECT_GE(passes, 2);
}

TEST_F(HandsTraceTest, WithoutTheOptionsTheTraceHasNoHands) {
    const Run run = Export({"531", "--frames", "5", "--trace", "t.csv", "--font", fontPath});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string text = ReadText(dir + "/t.csv");
    EXPECT_EQ(text.find("Hand"), std::string::npos);
    EXPECT_EQ(text.find("Elbow"), std::string::npos);
    // --hands adds the hands' four columns, --juggler the elbows' four more
    const std::string header = text.substr(0, text.find('\n'));
    const Run hands = Export({"531", "--hands", "--frames", "5", "--trace", "h.csv", "--font", fontPath});
    ASSERT_EQ(hands.exitCode, 0) << hands.err;
    const std::string withHands = ReadText(dir + "/h.csv");
    EXPECT_EQ(withHands.substr(0, withHands.find('\n')), header + ",leftHandX,leftHandY,rightHandX,rightHandY");
    const Run juggler = Export({"531", "--juggler", "--frames", "5", "--trace", "j.csv", "--font", fontPath});
    ASSERT_EQ(juggler.exitCode, 0) << juggler.err;
    const std::string withJuggler = ReadText(dir + "/j.csv");
    EXPECT_EQ(withJuggler.substr(0, withJuggler.find('\n')),
              header + ",leftHandX,leftHandY,rightHandX,rightHandY,leftElbowX,leftElbowY,rightElbowX,rightElbowY");
    // the balls' columns are the same with the hands
    std::istringstream plain(text), handed(withHands);
    std::string a, b;
    std::getline(plain, a);
    std::getline(handed, b);
    while (std::getline(plain, a) && std::getline(handed, b)) EXPECT_EQ(b.substr(0, a.size()), a);
}

// Two jugglers passing: each one's hands stay in its half of the picture,
// every held ball is where a hand of that half is (while the half holds no
// more balls than it has hands), and at every throw a hand is at the launch.
TEST_F(HandsTraceTest, TwoJugglersHandsFollowTheirBalls) {
    for (const std::string pattern : {"<3p|3p><3|3>", "<4p|3><3|4p>", "<(4p,4)|(4p,4)>"}) {
        SCOPED_TRACE(pattern);
        const Run run = Export({pattern, "--notation", "standard", "--juggler", "--frames", "2000", "--trace", "t.csv",
                                "--font", fontPath});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string text = ReadText(dir + "/t.csv");
        std::istringstream in(text);
        std::string line;
        std::getline(in, line);
        const std::vector<std::string> header = Fields(line);
        std::vector<std::size_t> x, y, hands;
        for (std::size_t c = 0; c < header.size(); ++c) {
            if (header[c] == "x" + std::to_string(x.size() + 1)) x.push_back(c);
            if (header[c] == "y" + std::to_string(y.size() + 1)) y.push_back(c);
        }
        for (const char* name : {"leftHandX", "rightHandX", "leftHand2X", "rightHand2X"}) {
            const auto at = std::find(header.begin(), header.end(), name);
            ASSERT_NE(at, header.end()) << name;
            hands.push_back(static_cast<std::size_t>(at - header.begin()));
        }
        EXPECT_NE(std::find(header.begin(), header.end(), "rightElbow2Y"), header.end());
        std::vector<std::vector<double>> rows;
        while (std::getline(in, line)) {
            const std::vector<std::string> f = Fields(line);
            if (f[0] == "tone" || f[0] == "throw") continue;
            std::vector<double> row;
            for (const std::string& field : f) row.push_back(std::strtod(field.c_str(), nullptr));
            rows.push_back(std::move(row));
        }
        ASSERT_EQ(rows.size(), 2000u);
        int throwsMet = 0;
        for (std::size_t k = 1; k < rows.size(); ++k) {
            const std::vector<double>& now = rows[k];
            const std::vector<double>& before = rows[k - 1];
            for (std::size_t h = 0; h < 4; ++h) {
                // juggler 1's hands on the left half, juggler 2's on the right
                EXPECT_EQ(now[hands[h]] > 0, h >= 2) << "frame " << k + 1 << " hand " << h;
            }
            for (int half = 0; half < 2; ++half) {
                std::vector<std::size_t> held;
                for (std::size_t i = 0; i < x.size(); ++i)
                    if (now[y[i]] > 0 && (now[x[i]] > 0) == (half == 1)) held.push_back(i);
                const auto handAt = [&](double bx, double by) {
                    for (std::size_t h = 2 * static_cast<std::size_t>(half); h < 2 * static_cast<std::size_t>(half) + 2; ++h)
                        if (now[hands[h]] == bx && now[hands[h] + 1] == by) return true;
                    return false;
                };
                bool threw = false;
                for (std::size_t i = 0; i < x.size(); ++i) {
                    if (!(before[y[i]] > 0 && now[y[i]] <= 0 && (before[x[i]] > 0) == (half == 1))) continue;
                    ++throwsMet;
                    threw = true;
                    EXPECT_TRUE(handAt(now[x[i]], now[y[i]])) << "frame " << k + 1 << ": no hand at the launch";
                }
                // in the frame of a throw the hand is at the launch, not at a ball it still holds
                if (!threw && held.size() <= 2) {
                    for (std::size_t i : held) EXPECT_TRUE(handAt(now[x[i]], now[y[i]])) << "frame " << k + 1 << " ball " << i + 1;
                }
            }
        }
        EXPECT_GT(throwsMet, 40);
    }
}

}  // namespace
}  // namespace kivo::test
