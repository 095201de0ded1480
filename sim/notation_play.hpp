// The beat schedule of the jugglers' notation: what each hand throws at each
// beat, which ball it takes and how that ball flies so that it comes down in
// the hand that throws it next, at the beat its weight says. The program's own
// language never comes here; it keeps its sequencer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/notation.hpp"
#include "sim/sim_state.hpp"

namespace kivo {

struct Program;

// One ball thrown at a beat: its weight (beats until it is thrown again) and
// the hands that throw and catch it (0 left, 1 right).
struct NotationThrow {
    int weight = 0;
    std::uint8_t hand = 0;
    std::uint8_t catchHand = 0;
    bool operator==(const NotationThrow&) const = default;
};

// One beat: the balls thrown at it (none, one, or several together), and the
// 1-based place in the pattern's text that the ticker lowers for it.
struct NotationBeat {
    std::vector<NotationThrow> throws;
    int textPos = 1;
};

// The beats of one whole cycle, after which each hand throws as at the start;
// the schedule repeats it.
struct NotationPlan {
    std::vector<NotationBeat> beats;
    int maxWeight = 0;
};

// Where the balls start: how many, and how many of them in the left hand.
// Balls are taken fresh from a hand whenever it throws and nothing it caught
// is due; counted over the first beats, that gives both.
struct NotationStart {
    int ballCount = 0;
    int leftBalls = 0;
};
NotationStart StartingBalls(const NotationPlan& plan);

// The schedule while it plays: the beat due and, for every ball, the beat and
// the hand at which it is thrown again.
struct NotationPlay {
    NotationPlan plan;
    std::int64_t beat = 0;
    std::array<std::int64_t, kBallTableSize + 1> dueBeat{};
    std::array<std::uint8_t, kBallTableSize + 1> dueHand{};
    std::array<bool, kBallTableSize + 1> thrown{};  // has left its starting hand
};

// Frames from one beat to the next: the first tick count above the beat threshold.
int BeatFrames(const SimState& sim);

// The height factor of a throw of the given weight at the beat length of the
// ball count (as the height table gives for the program's own digits): the
// launch speed, over 0.2, at which the ball comes down in the hand a quarter
// beat before it is thrown again.
double NotationThrowHeight(int weight, int beatFrames);

// The schedule's start: balls placed as StartingBalls says, no beat played.
void StartNotationPlay(Program& program);

// Counts the frame; on a beat throws what the schedule says and moves on.
void NotationBeatStep(Program& program);

}  // namespace kivo
