// The ladder and causal diagrams of a pattern as it is animated: one rail a
// hand, time running down a beat a step, one line a throw from the beat it
// is thrown at to the beat the same ball is thrown again, and (the causal
// view) an arrow from each throw to the throw the catching hand must make
// before it, to have room for that ball. Drawn from the throw log of the real
// frame loop, so that both languages show exactly what the balls do. Pure
// data: the SVG, the terminal and the page each draw it their own way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/throw_log.hpp"

namespace kivo {

// A throw's line, its beats counted from the window's first (a line may start
// above the window, from a throw made before it, or end below it).
struct DiagramLine {
    int from = 0;
    int to = 0;
    std::uint8_t fromHand = 0;
    std::uint8_t toHand = 0;
    int weight = 0;  // the weight it was thrown with
    int ball = 0;    // the animation's ball number
    // among the throws of one beat from one hand to one hand, which (0 the
    // first, the lowest): the lines of a multiplex leave one point and fan out
    int fan = 0;
    bool operator==(const DiagramLine&) const = default;
};

// The causal view's arrow for a throw: from its beat and hand to the catching
// hand's last turn before it throws this ball again (t + h - 2 while the
// hands keep their turns), when it throws to make room for the ball.
struct DiagramArrow {
    int from = 0;
    int to = 0;
    std::uint8_t fromHand = 0;
    std::uint8_t toHand = 0;
    int weight = 0;
    bool operator==(const DiagramArrow&) const = default;
};

// A beat of the window: the pattern's characters it played, whether the
// pattern starts again at it, and whose turn it was (a bit a hand).
struct DiagramBeat {
    std::string text;
    bool periodStart = false;
    std::uint8_t turns = 0;
};

struct Diagram {
    int hands = 2;
    int balls = 0;
    std::vector<DiagramBeat> beats;  // the window, the first beat at 0
    // the window's first beat, counted from the animation's first (0)
    std::int64_t firstBeat = 0;
    int period = 0;  // beats after which the animation does again what it did
    std::vector<DiagramLine> lines;    // every line that meets the window
    std::vector<DiagramArrow> arrows;  // every arrow that meets the window
    // the frame of each of the window's beats, and of the beat after its last
    std::vector<std::int64_t> beatFrames;
};

// How many beats a log should hold for the diagram of a pattern of `length`
// characters: enough to settle, find what repeats, and show it.
int DiagramBeatsToLog(int length);

// The diagram of what the log shows of the pattern (its text as the animation
// holds it, `balls` in play). A log too short to show a beat gives a diagram
// without beats.
Diagram BuildDiagram(const ThrowLog& log, std::string_view pattern, int balls);

// Where the diagram's tracker stands at a frame of the animation: beats from
// the window's top (a fraction between beats). The animation repeats what the
// window shows, so a frame before or after it stands where the same moment of
// the window does.
double TrackerBeat(const Diagram& diagram, std::int64_t frame);

}  // namespace kivo
