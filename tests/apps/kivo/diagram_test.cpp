// The ladder and causal diagrams, read back from their own output (the SVG's
// throw lines and arrows, the text's rows), of patterns animated by the real
// frame loop in both languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "apps/kivo/kivo_options.hpp"
#include "tests/apps/kivo/parse_kivo_options.hpp"
#include "apps/kivo/ladder_command.hpp"
#include "diagram/diagram_svg.hpp"
#include "diagram/diagram_text.hpp"
#include "pattern/named_patterns.hpp"
#include "platform/utf8.hpp"
#include "siteswap/jugglers_notation.hpp"

namespace kivo {
namespace {

// One throw line or arrow as the SVG draws it: where its path starts and
// ends, and what its title says.
struct Drawn {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int weight = 0;
    int fromBeat = 0, toBeat = 0;  // as numbered in the diagram, from 1
    std::string fromHand, toHand;
};

std::vector<Drawn> DrawnPaths(const std::string& svg, const std::string& kind) {
    std::vector<Drawn> drawn;
    const std::regex path("<path class=\"" + kind +
                          "\"[^>]* d=\"([^\"]*)\"><title>(-?\\d+)(?:, ball \\d+)?: beat (-?\\d+) ((?:juggler \\d+ )?(?:left|right)) "
                          "to beat (-?\\d+) ((?:juggler \\d+ )?(?:left|right))</title></path>");
    const std::regex number("-?[0-9.]+");
    for (std::sregex_iterator it(svg.begin(), svg.end(), path), end; it != end; ++it) {
        const std::string d = (*it)[1];
        std::vector<double> values;
        for (std::sregex_iterator n(d.begin(), d.end(), number); n != std::sregex_iterator(); ++n)
            values.push_back(std::stod(n->str()));
        Drawn one;
        one.x1 = values.at(0);
        one.y1 = values.at(1);
        one.x2 = values.at(values.size() - 2);
        one.y2 = values.back();
        one.weight = std::stoi((*it)[2]);
        one.fromBeat = std::stoi((*it)[3]);
        one.fromHand = (*it)[4];
        one.toBeat = std::stoi((*it)[5]);
        one.toHand = (*it)[6];
        drawn.push_back(one);
    }
    return drawn;
}

struct Case {
    Case(std::string p, Notation n = Notation::Own, std::optional<std::string> b = {})
        : pattern(std::move(p)), notation(n), balls(std::move(b)) {}
    std::string pattern;
    Notation notation;
    std::optional<std::string> balls;  // the ball-count dialog's answer, where not the proposal
};

Diagram DiagramOf(const Case& c) {
    std::string refusal;
    const std::optional<Diagram> diagram = DiagramOfPattern(DiagramRequest{c.pattern, c.balls, {}, c.notation}, refusal);
    EXPECT_TRUE(diagram) << c.pattern << ": " << refusal;
    return diagram.value_or(Diagram{});
}

std::vector<Case> StandardCases() {
    return {{"3", Notation::Standard},      {"(4,2x)*", Notation::Standard},  {"[43]14", Notation::Standard},
            {"b97531", Notation::Standard}, {"(6x,4)*", Notation::Standard},  {"(4,4)", Notation::Standard},
            {"([4x2],2x)", Notation::Standard}, {"[32]1", Notation::Standard}, {"501", Notation::Standard},
            {"<3p|3p>", Notation::Standard}, {"<4p|3><3|4p>", Notation::Standard}};
}

// Own-language patterns that juggle steadily: the modifiers change which
// hand throws (S), when (+, .) and how (!, T, M, O). The proposal counts the
// digits only, so a pattern with "." is given its balls.
std::vector<Case> OwnCases() {
    std::vector<Case> cases;
    for (const NamedPattern& named : kNamedPatterns)
        if (named.notation == Notation::Own) cases.push_back({std::string(named.pattern)});
    for (const char* pattern : {"!423", "!3T3", "5+3S1.", "3+3.", "S33", "M3O3", "S51S15"}) cases.push_back({pattern});
    cases.push_back({"3.3", Notation::Own, "2"});
    cases.push_back({"5.1", Notation::Own, "2"});
    return cases;
}

// Every ball is in exactly one line at every moment: a cut across time
// between two beats crosses as many throw lines as there are balls.
TEST(LadderDiagram, EveryCutBetweenBeatsCrossesOneLineABall) {
    std::vector<Case> cases = OwnCases();
    for (const Case& c : StandardCases()) cases.push_back(c);
    for (const Case& c : cases) {
        const Diagram diagram = DiagramOf(c);
        const std::string svg = DiagramSvg(diagram, DiagramView::Ladder, c.pattern);
        const std::vector<Drawn> lines = DrawnPaths(svg, "throw");
        const DiagramLayout layout = LayoutOf(diagram);
        ASSERT_GE(diagram.beats.size(), 12u) << c.pattern;
        for (std::size_t k = 0; k + 1 < diagram.beats.size(); ++k) {
            const double cut = layout.top + (static_cast<double>(k) + 0.5) * layout.beatHeight;
            const auto crossing = std::count_if(lines.begin(), lines.end(), [&](const Drawn& line) {
                return std::min(line.y1, line.y2) < cut && cut < std::max(line.y1, line.y2);
            });
            EXPECT_EQ(crossing, diagram.balls) << c.pattern << " between beats " << k + 1 << " and " << k + 2;
        }
    }
}

// The jugglers' notation: each line spans its weight's beats and changes
// rails as the throw crosses; a period's throws each have one line.
TEST(LadderDiagram, LinesSpanTheirWeightAndCrossAsTheNotationSays) {
    for (const Case& c : StandardCases()) {
        const NotationReading reading = ReadNotation(c.pattern);
        ASSERT_EQ(reading.verdict, NotationVerdict::Valid) << c.pattern;
        const Diagram diagram = DiagramOf(c);
        const std::vector<Drawn> lines = DrawnPaths(DiagramSvg(diagram, DiagramView::Ladder, c.pattern), "throw");
        // the throws the model makes at each beat of a cycle: weight and whether it crosses
        const std::vector<Beat>& cycle = reading.pattern.beats;
        ASSERT_FALSE(cycle.empty());
        std::map<int, std::multiset<std::pair<int, bool>>> drawn;
        for (const Drawn& line : lines) {
            EXPECT_EQ(line.toBeat - line.fromBeat, line.weight) << c.pattern;
            if (line.fromBeat >= 1 && line.fromBeat <= static_cast<int>(diagram.beats.size()))
                drawn[line.fromBeat - 1].insert({line.weight, line.fromHand != line.toHand});
            // odd throws change sides (a pass goes to the other juggler's hand of that side)
            const auto side = [](const std::string& hand) { return hand.substr(hand.rfind(' ') + 1); };
            if (reading.pattern.timing == Timing::OneHandAfterTheOther) {
                EXPECT_EQ(side(line.fromHand) != side(line.toHand), line.weight % 2 == 1) << c.pattern << " " << line.weight;
            }
        }
        // the window starts at the cycle's first beat
        for (int k = 0; k < static_cast<int>(diagram.beats.size()); ++k) {
            std::multiset<std::pair<int, bool>> expected;
            for (const Throw& thrown : cycle[static_cast<std::size_t>(k) % cycle.size()].throws)
                if (thrown.weight > 0) expected.insert({thrown.weight, thrown.hand != thrown.catchHand});
            EXPECT_EQ(drawn[k], expected) << c.pattern << " beat " << k + 1;
        }
    }
}

// The causal view: each arrow from the beat t of a throw of weight h to
// t + h - 2, where the catching hand throws last before it; a cascade's
// arrows each go one beat on, to the other hand.
TEST(CausalDiagram, ArrowsRunFromTToTPlusHMinusTwo) {
    for (const Case& c : StandardCases()) {
        const Diagram diagram = DiagramOf(c);
        const std::vector<Drawn> arrows = DrawnPaths(DiagramSvg(diagram, DiagramView::Causal, c.pattern), "arrow");
        ASSERT_FALSE(arrows.empty()) << c.pattern;
        for (const Drawn& arrow : arrows) EXPECT_EQ(arrow.toBeat - arrow.fromBeat, arrow.weight - 2) << c.pattern;
    }
    for (const Case& c : {Case{"3"}, Case{"3", Notation::Standard}}) {
        const Diagram diagram = DiagramOf(c);
        const std::vector<Drawn> arrows = DrawnPaths(DiagramSvg(diagram, DiagramView::Causal, c.pattern), "arrow");
        ASSERT_FALSE(arrows.empty()) << c.pattern;
        for (const Drawn& arrow : arrows) {
            EXPECT_EQ(arrow.toBeat - arrow.fromBeat, 1) << c.pattern;
            EXPECT_NE(arrow.fromHand, arrow.toHand) << c.pattern;
        }
    }
}

// What the own language does, exactly as the balls fly: S makes the same
// hand throw again, + throws at the next frame, . is a beat without a throw.
TEST(LadderDiagram, ShowsTheOwnLanguagesModifiersAsTheyPlay) {
    {
        const Diagram diagram = DiagramOf({"S33"});
        // after S the hand that threw throws again: two throws in a row from one hand
        std::map<int, std::set<int>> handsAt;
        for (const DiagramLine& line : diagram.lines) handsAt[line.from].insert(line.fromHand);
        int repeats = 0;
        for (int k = 0; k + 1 < static_cast<int>(diagram.beats.size()); ++k)
            if (handsAt.count(k) && handsAt.count(k + 1) && handsAt[k] == handsAt[k + 1]) ++repeats;
        EXPECT_GT(repeats, 0);
    }
    {
        const Diagram diagram = DiagramOf({"3+3."});
        // the beat after + comes one frame later; "." throws nothing
        bool quick = false, empty = false;
        for (std::size_t k = 0; k < diagram.beats.size(); ++k) {
            if (diagram.beats[k].text == "+3") quick = quick || diagram.beatFrames[k + 1] - diagram.beatFrames[k] > 1;
            const bool thrown = std::any_of(diagram.lines.begin(), diagram.lines.end(),
                                            [&](const DiagramLine& line) { return line.from == static_cast<int>(k); });
            if (diagram.beats[k].text == ".") empty = !thrown;
            if (k > 0 && diagram.beats[k].text == "+3") {
                EXPECT_EQ(diagram.beatFrames[k] - diagram.beatFrames[k - 1], 1);
            }
        }
        EXPECT_TRUE(quick);
        EXPECT_TRUE(empty);
    }
}

// The terminal's drawing: 80 columns at most, braille in UTF-8 and nothing
// but ASCII otherwise, a row with the number of each beat.
TEST(LadderText, ReadsInEightyColumnsInEitherCharacterSet) {
    for (const Case& c : {Case{"531"}, Case{"([4x2],2x)", Notation::Standard}, Case{"b97531", Notation::Standard},
                          Case{"<3p|3p><3|3>", Notation::Standard}}) {
        const Diagram diagram = DiagramOf(c);
        for (const DiagramView view : {DiagramView::Ladder, DiagramView::Causal}) {
            for (const bool utf8 : {true, false}) {
                const std::string text = DiagramText(diagram, view, utf8);
                std::size_t start = 0;
                int numbered = 0;
                bool braille = false;
                while (start < text.size()) {
                    const std::size_t end = text.find('\n', start);
                    const std::string row = text.substr(start, end - start);
                    EXPECT_LE(Utf8Characters(row), 80u) << c.pattern << ": " << row;
                    if (row.size() > 3 && row[2] >= '0' && row[2] <= '9') ++numbered;
                    for (unsigned char ch : row) {
                        if (!utf8) {
                            EXPECT_LT(ch, 128) << c.pattern;
                        }
                        braille = braille || ch >= 0x80;
                    }
                    start = end + 1;
                }
                EXPECT_EQ(numbered, static_cast<int>(diagram.beats.size())) << c.pattern;
                EXPECT_EQ(braille, utf8) << c.pattern;
            }
        }
    }
}

// The tracker: at the frame of a beat it stands on that beat, between two
// beats in proportion, and a frame a whole window earlier or later (the
// animation repeats it) stands where that frame does.
TEST(LadderTracker, StandsOnTheBeatOfTheFrame) {
    const Diagram diagram = DiagramOf({"531"});
    ASSERT_GE(diagram.beatFrames.size(), 2u);
    const std::int64_t window = diagram.beatFrames.back() - diagram.beatFrames.front();
    for (std::size_t k = 0; k + 1 < diagram.beatFrames.size(); ++k) {
        const std::int64_t frame = diagram.beatFrames[k];
        EXPECT_DOUBLE_EQ(TrackerBeat(diagram, frame), static_cast<double>(k));
        EXPECT_DOUBLE_EQ(TrackerBeat(diagram, frame - 3 * window), static_cast<double>(k));
        EXPECT_DOUBLE_EQ(TrackerBeat(diagram, frame + window), static_cast<double>(k));
        const std::int64_t gap = diagram.beatFrames[k + 1] - frame;
        EXPECT_DOUBLE_EQ(TrackerBeat(diagram, frame + gap / 2), static_cast<double>(k) + static_cast<double>(gap / 2) / static_cast<double>(gap));
    }
}

TEST(LadderCommand, RefusesWhatTheProgramRefuses) {
    std::string report;
    EXPECT_EQ(RunDiagram(DiagramRequest{"53X", {}, {}, Notation::Own}, DiagramView::Ladder, true, report), 2);
    EXPECT_NE(report.find("Patterns may only contain"), std::string::npos) << report;
    EXPECT_EQ(RunDiagram(DiagramRequest{"543", {}, {}, Notation::Standard}, DiagramView::Ladder, true, report), 2);
    EXPECT_NE(report.find("Not valid"), std::string::npos) << report;
    EXPECT_EQ(RunDiagram(DiagramRequest{"3", std::string("25"), {}, Notation::Own}, DiagramView::Ladder, true, report), 2);
    EXPECT_FALSE(report.empty());
}

bool Parse(const std::vector<std::string>& args, KivoOptions& options, std::string& error) {
    return test::ParseWords(args, options, error);
}

TEST(LadderOptions, TakeAPatternWithItsAnswersAndNothingOfTheAnimation) {
    KivoOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--ladder", "531", "--balls", "3", "--left", "1"}, options, error)) << error;
    EXPECT_TRUE(options.ladder);
    EXPECT_EQ(options.pattern, "531");
    ASSERT_TRUE(Parse({"--notation", "standard", "--causal", "(4,2x)*"}, options, error)) << error;
    EXPECT_TRUE(options.causal);
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--ladder"}, "--ladder needs a PATTERN"},
        {{"--causal"}, "--causal needs a PATTERN"},
        {{"--ladder", "--causal", "3"}, "--ladder and --causal go one at a time and without another command"},
        {{"--ladder", "--check", "3"}, "--ladder and --causal go one at a time and without another command"},
        {{"--generate", "3", "5", "3", "--ladder"}, "--ladder and --causal go one at a time and without another command"},
        {{"--ladder", "3", "--window"}, "the animation's options do not go with --ladder or --causal"},
        {{"--ladder", "3", "--start"}, "the animation's options do not go with --ladder or --causal"},
        {{"--ladder", "3", "4"}, "one PATTERN at most, not also '4'"},
    };
    for (const auto& [args, message] : refused) {
        EXPECT_FALSE(Parse(args, options, error)) << args[0];
        EXPECT_EQ(error, message);
    }
}

}  // namespace
}  // namespace kivo
