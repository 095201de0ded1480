// The jugglers' notation as kivo-export --trace records it, judged from the
// trace alone against throws written out by hand from the notation: when each
// ball leaves and by which hand (its side of the centre before the throw),
// when and where it comes down (its side as it lands), and that the balls stay
// in play.
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "sim/tables.hpp"
#include "support/export_rig.hpp"
#include "support/csv_fields.hpp"

namespace kivo::test {
namespace {

struct Row {
    std::uint32_t frame = 0;
    std::vector<double> x;
    std::vector<int> inFlight;
};

struct BallTrace {
    std::size_t balls = 0;
    std::vector<Row> rows;  // rows[f - 1] is frame f
};

using test::Fields;

BallTrace ReadBalls(const std::string& text) {
    BallTrace trace;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = Fields(line);
    std::vector<std::size_t> xColumn, flightColumn;
    for (std::size_t c = 0; c < header.size(); ++c) {
        if (header[c] == "x" + std::to_string(xColumn.size() + 1)) xColumn.push_back(c);
        if (header[c] == "inFlight" + std::to_string(flightColumn.size() + 1)) flightColumn.push_back(c);
    }
    EXPECT_EQ(xColumn.size(), flightColumn.size());
    trace.balls = xColumn.size();
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = Fields(line);
        if (fields[0] == "tone" || fields[0] == "throw") continue;
        // the ball count never changes: every row has the same balls
        EXPECT_EQ(fields.size(), header.size()) << line;
        if (fields.size() != header.size()) continue;
        Row row;
        row.frame = static_cast<std::uint32_t>(std::stoul(fields[0]));
        for (std::size_t i = 0; i < xColumn.size(); ++i) {
            row.x.push_back(std::strtod(fields[xColumn[i]].c_str(), nullptr));
            row.inFlight.push_back(std::stoi(fields[flightColumn[i]]));
        }
        trace.rows.push_back(std::move(row));
    }
    return trace;
}

// "L4>R" is a throw of 4 by the left hand that the right hand catches.
struct Expected {
    char hand;
    int weight;
    char catchHand;
    bool operator==(const Expected&) const = default;
    bool operator<(const Expected& other) const {
        return std::tie(hand, weight, catchHand) < std::tie(other.hand, other.weight, other.catchHand);
    }
};

std::multiset<Expected> ParseBeat(const std::string& text) {
    std::multiset<Expected> throws;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        const std::size_t arrow = token.find('>');
        throws.insert(Expected{token[0], std::stoi(token.substr(1, arrow - 1)), token[arrow + 1]});
    }
    return throws;
}

struct Case {
    std::string pattern;
    int balls;
    std::vector<std::string> cycle;  // the throws of each beat, written from the notation
};

// Beat by beat, as a juggler reads them: one hand after the other, odd
// weights crossing; pairs at every second beat, x crossing, * the same again
// with the hands swapped; a multiplex's balls from one hand at one beat.
const std::vector<Case> kCases = {
    {"b97531", 6, {"L11>R", "R9>L", "L7>R", "R5>L", "L3>R", "R1>L"}},
    {"a4", 7, {"L10>L", "R4>R"}},
    {"(4,4)", 4, {"L4>L R4>R", ""}},
    {"(4,2x)*", 3, {"L4>L R2>L", "", "L2>R R4>R", ""}},
    {"(6X,4)*", 5, {"L6>R R4>R", "", "L4>L R6>L", ""}},
    {"[32]1", 3, {"L3>R L2>L", "R1>L"}},
    {"[43]14", 4, {"L4>L L3>R", "R1>L", "L4>L", "R4>R R3>L", "L1>R", "R4>R"}},
    {"([4x2],2x)", 4, {"L4>R L2>L R2>L", ""}},
    {"5 3 1", 3, {"L5>R", "R3>L", "L1>R", "R5>L", "L3>R", "R1>L"}},
};

struct Event {
    std::uint32_t frame;
    char hand;
};

char Side(double x) { return x < 0 ? 'L' : 'R'; }

class NotationTrace : public ExportRig {};

TEST_F(NotationTrace, EveryBallLeavesAndIsCaughtWhereAndWhenTheNotationSays) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pattern);
        int maxWeight = 0;
        for (const std::string& beat : c.cycle)
            for (const Expected& e : ParseBeat(beat)) maxWeight = std::max(maxWeight, e.weight);
        // the beat length of the program's table for this many balls
        const auto beatFrames = static_cast<std::uint32_t>(std::floor(BeatTable[static_cast<std::size_t>(c.balls)] * 3.5)) + 1;
        const int beats = static_cast<int>(2 * c.cycle.size()) + maxWeight + 3;
        const Run run = Export({c.pattern, "--notation", "standard", "--frames",
                                std::to_string(beats * static_cast<int>(beatFrames)), "--trace", "t.csv", "--font",
                                fontPath});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const BallTrace trace = ReadBalls(ReadText(dir + "/t.csv"));
        ASSERT_EQ(trace.balls, static_cast<std::size_t>(c.balls));
        ASSERT_FALSE(trace.rows.empty());

        // launches and catches of each ball, with the hand
        std::vector<std::vector<Event>> launches(trace.balls), catches(trace.balls);
        for (std::size_t r = 1; r < trace.rows.size(); ++r) {
            const Row& before = trace.rows[r - 1];
            const Row& now = trace.rows[r];
            for (std::size_t i = 0; i < trace.balls; ++i) {
                if (before.inFlight[i] == 0 && now.inFlight[i] == 1) launches[i].push_back({now.frame, Side(before.x[i])});
                // a ball is caught in the frame after it comes down, on its side then
                if (before.inFlight[i] == 1 && now.inFlight[i] == 0) catches[i].push_back({now.frame, Side(before.x[i])});
            }
        }
        std::uint32_t first = UINT32_MAX;
        for (const auto& ball : launches)
            if (!ball.empty()) first = std::min(first, ball.front().frame);
        ASSERT_NE(first, UINT32_MAX) << "nothing was thrown";
        const auto beatOf = [&](std::uint32_t frame) { return static_cast<int>((frame - first) / beatFrames); };

        // every throw that comes down again within the trace, by beat
        std::map<int, std::multiset<Expected>> seen;
        std::map<int, std::set<std::uint32_t>> framesOfBeat;
        for (std::size_t i = 0; i < trace.balls; ++i) {
            SCOPED_TRACE("ball " + std::to_string(i + 1));
            // all balls are in play from the first beats on
            ASSERT_FALSE(launches[i].empty());
            EXPECT_LT(beatOf(launches[i].front().frame), static_cast<int>(c.cycle.size()) + maxWeight);
            for (std::size_t k = 0; k < launches[i].size(); ++k) {
                const Event& out = launches[i][k];
                EXPECT_EQ((out.frame - first) % beatFrames, 0u) << "thrown between beats at frame " << out.frame;
                framesOfBeat[beatOf(out.frame)].insert(out.frame);
                if (k + 1 == launches[i].size()) {
                    // the ball is still in the air or in the hand at the end
                    EXPECT_LE(beats - beatOf(out.frame), maxWeight + 3);
                    continue;
                }
                const Event& next = launches[i][k + 1];
                const int weight = beatOf(next.frame) - beatOf(out.frame);
                // caught once between the two throws, in the beat before the next
                ASSERT_GT(catches[i].size(), k);
                const Event& caught = catches[i][k];
                EXPECT_GT(caught.frame, out.frame);
                EXPECT_LE(caught.frame, next.frame);
                EXPECT_GT(caught.frame + beatFrames, next.frame) << "caught too early at frame " << caught.frame;
                EXPECT_EQ(caught.hand, next.hand) << "the hand that catches throws it again";
                seen[beatOf(out.frame)].insert(Expected{out.hand, weight, caught.hand});
            }
        }
        // beat by beat, exactly the notation's throws, as long as they can be seen to land
        const int cycle = static_cast<int>(c.cycle.size());
        for (int beat = 0; beat + maxWeight < beats - 2; ++beat) {
            SCOPED_TRACE("beat " + std::to_string(beat + 1));
            const std::multiset<Expected> expected = ParseBeat(c.cycle[static_cast<std::size_t>(beat % cycle)]);
            const std::multiset<Expected> got = seen[beat];
            EXPECT_TRUE(got == expected) << "the throws seen differ from " << c.cycle[static_cast<std::size_t>(beat % cycle)];
            // both hands of a pair and a multiplex's balls leave in one frame
            if (!expected.empty()) {
                EXPECT_EQ(framesOfBeat[beat].size(), 1u);
            }
        }
    }
}

// Two jugglers: the trace's throw rows say who threw each ball, its rows of
// balls where each comes down (juggler 1 holds its balls on the left half,
// juggler 2 on the right). "1L3p" is juggler 1's left hand passing a 3.
TEST_F(NotationTrace, PassesLandInTheOtherJugglersHandThatThrowsThemNext) {
    const struct {
        std::string pattern;
        int balls;
        std::vector<std::set<std::string>> cycle;
    } cases[] = {
        {"<3p|3p>", 6, {{"1L3p", "2L3p"}, {"1R3p", "2R3p"}}},
        {"<3p 3|3p 3>", 6, {{"1L3p", "2L3p"}, {"1R3", "2R3"}}},
        {"<4p|3><3|4p>", 7, {{"1L4p", "2L3"}, {"1R3", "2R4p"}}},
        {"<(4p,4)|(4p,4)>", 8, {{"1L4p", "1R4", "2L4p", "2R4"}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto beatFrames = static_cast<std::uint32_t>(std::floor(BeatTable[static_cast<std::size_t>(c.balls)] * 3.5)) + 1;
        const int beats = 16;
        const Run run = Export({c.pattern, "--notation", "standard", "--frames",
                                std::to_string(beats * static_cast<int>(beatFrames)), "--trace", "t.csv", "--font",
                                fontPath});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string text = ReadText(dir + "/t.csv");
        const BallTrace trace = ReadBalls(text);
        ASSERT_EQ(trace.balls, static_cast<std::size_t>(c.balls));
        struct Thrown {
            std::uint32_t frame;
            int juggler;
            char hand;
            int weight;
        };
        std::vector<std::vector<Thrown>> byBall(trace.balls);
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            const std::vector<std::string> f = Fields(line);
            if (f[0] != "throw") continue;
            ASSERT_EQ(f.size(), 6u) << line;
            byBall[std::stoul(f[2]) - 1].push_back(
                {static_cast<std::uint32_t>(std::stoul(f[1])), std::stoi(f[3]), f[4] == "0" ? 'L' : 'R', std::stoi(f[5])});
        }
        std::uint32_t first = UINT32_MAX;
        for (const auto& ball : byBall)
            if (!ball.empty()) first = std::min(first, ball.front().frame);
        ASSERT_NE(first, UINT32_MAX);
        std::map<int, std::set<std::string>> seen;
        std::map<int, std::set<std::uint32_t>> framesOfBeat;
        for (std::size_t i = 0; i < trace.balls; ++i) {
            SCOPED_TRACE("ball " + std::to_string(i + 1));
            ASSERT_GE(byBall[i].size(), 2u);
            for (std::size_t k = 0; k + 1 < byBall[i].size(); ++k) {
                const Thrown& out = byBall[i][k];
                const Thrown& next = byBall[i][k + 1];
                EXPECT_EQ(next.frame - out.frame, static_cast<std::uint32_t>(out.weight) * beatFrames);
                // where it came down: the last frame in the air, on the catcher's half
                std::optional<std::uint32_t> caught;
                for (const Row& row : trace.rows) {
                    if (row.frame <= out.frame || row.frame > next.frame) continue;
                    if (!caught && row.inFlight[i] == 0) caught = row.frame;
                }
                ASSERT_TRUE(caught.has_value());
                EXPECT_GT(*caught + beatFrames, next.frame) << "caught too early";
                const double x = trace.rows[*caught - 2].x[i];
                EXPECT_EQ(x < 0 ? 1 : 2, next.juggler) << "the juggler who catches it throws it next";
                const int beat = static_cast<int>((out.frame - first) / beatFrames);
                seen[beat].insert(std::to_string(out.juggler) + out.hand + std::to_string(out.weight) +
                                  (next.juggler != out.juggler ? "p" : ""));
                framesOfBeat[beat].insert(out.frame);
            }
        }
        const int cycle = static_cast<int>(c.cycle.size());
        for (int beat = 0; beat < beats - 6; ++beat) {
            SCOPED_TRACE("beat " + std::to_string(beat + 1));
            EXPECT_EQ(seen[beat], c.cycle[static_cast<std::size_t>(beat % cycle)]);
            if (!seen[beat].empty()) {
                EXPECT_EQ(framesOfBeat[beat].size(), 1u);  // all of a beat in one frame
            }
        }
    }
}

TEST_F(NotationTrace, WithoutTheOptionTheProgramsOwnLanguageReadsThePattern) {
    // a letter is a modifier or refused in the program's own language, the
    // same text read as the notation is a pattern of its own
    const Run own = Export({"b97531", "--frames", "10", "--trace", "own.csv", "--font", fontPath});
    EXPECT_EQ(own.exitCode, 1);
    EXPECT_EQ(own.err, "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.\n");
    const Run standard = Export({"531", "--notation", "kivo", "--frames", "200", "--trace", "kivo.csv", "--font", fontPath});
    const Run plain = Export({"531", "--frames", "200", "--trace", "plain.csv", "--font", fontPath});
    ASSERT_EQ(standard.exitCode, 0);
    EXPECT_EQ(ReadText(dir + "/kivo.csv"), ReadText(dir + "/plain.csv"));
}

TEST_F(NotationTrace, RefusedPatternsAndOptionsSayWhy) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"543"}, "Not valid: at beat 6 the right hand catches 3 balls and throws 1.\n"},
        {{"(4,4"}, "A pair is two throws in brackets: (4,2x) (character 5).\n"},
        {{"zzzzzzzzzzzzzzzzzzzzz"}, "A pattern of 35 balls is more than the 20 that can be shown.\n"},
        {{"531", "--balls", "3"}, "kivo-export: --balls and --left answer dialogs that the jugglers' notation does not ask\n"},
    };
    for (const auto& [args, message] : cases) {
        std::vector<std::string> all = args;
        for (const char* more : {"--notation", "standard", "--frames", "10", "--trace", "t.csv", "--font"}) all.push_back(more);
        all.push_back(fontPath);
        const Run run = Export(all);
        SCOPED_TRACE(args.front());
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.err.substr(0, message.size()), message);
    }
    const Run unknown = Export({"531", "--notation", "siteswap", "--trace", "t.csv"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err.substr(0, unknown.err.find('\n')),
              "kivo-export: --notation: 'siteswap' is neither standard nor kivo");
}

}  // namespace
}  // namespace kivo::test
