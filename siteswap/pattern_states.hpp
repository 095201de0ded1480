// The states of a juggling pattern: before each throwing time, how many balls
// are due at each coming throwing time in each lane. One hand after the other
// a juggler has one lane (the beat says whose turn it is, so the balls due at
// a beat are the hand's of that beat); in pairs each hand is a lane and the
// throwing times are every second beat. Ground and excited, prime, the shown
// rotation and the shortest transitions, for every pattern of the model; the
// one-hand-after-the-other siteswap of one ball a throw is one case of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "siteswap/juggling_pattern.hpp"

namespace kivo {

// Balls due, `due[slot * lanes + lane]`, slot 0 the throwing time now; no
// trailing slot of nothing but zeros, so that equal states compare equal.
struct PatternState {
    std::uint8_t lanes = 1;
    std::uint8_t jugglers = 1;  // the lanes are the jugglers', juggler by juggler
    std::vector<std::uint8_t> due;
    bool operator==(const PatternState&) const = default;
    int Slots() const { return lanes == 0 ? 0 : static_cast<int>(due.size()) / lanes; }
    int At(int slot, int lane) const;
    int Balls() const;
};

// One ball thrown at a throwing time: its weight in beats and the lanes it
// leaves from and lands in (one hand after the other, both 0).
struct Toss {
    int weight = 0;
    std::uint8_t fromLane = 0;
    std::uint8_t toLane = 0;
    bool operator==(const Toss&) const = default;
};

// What is thrown at one throwing time (in any order; compared and written
// lane by lane, the higher throws first).
struct Step {
    std::vector<Toss> tosses;
    bool operator==(const Step&) const = default;
};

// Lanes of a pattern's states, and the beats from one throwing time to the next.
int StateLanes(const JugglingPattern& pattern);
int SlotBeats(const JugglingPattern& pattern);

// The steps of one period as written, one per throwing time.
std::vector<Step> PeriodSteps(const JugglingPattern& pattern);

// The state after the step, or nothing where the step cannot be made from it:
// each lane throws exactly the balls due in it now (a weight of 0 throws none)
// and a lane may hold at most `mostPerLane` balls at a time.
std::optional<PatternState> StateAfter(const PatternState& state, const Step& step, int slotBeats,
                                       int mostPerLane = 1);

// Every step a state allows, throws up to `highestThrow`, the lowest first
// (lane by lane; in a lane the choices of its balls in increasing order, a
// weight's throw straight back before those into other lanes): the order the
// shortest transitions are chosen in. StateAfter tells which of them keep
// to a lane's limit.
std::vector<Step> StepsFrom(const PatternState& state, int slotBeats, int highestThrow);

// Step a against step b as the shown rotation orders them: lane by lane,
// the higher throws first (<0, 0, >0).
int CompareSteps(const Step& a, const Step& b, int lanes);

// b balls due as early as they can be, lane after lane (one hand after the
// other: one a beat, the cascade's; in pairs the left hand first; several
// jugglers in turn).
PatternState GroundState(int lanes, int balls, int jugglers = 1);
PatternState GroundStateOf(const JugglingPattern& pattern);

// The state before the first throwing time of the pattern as written, and
// before each throwing time of one period, in order.
PatternState StateBeforeFirst(const JugglingPattern& pattern);
std::vector<PatternState> StateWalk(const JugglingPattern& pattern);

// One hand after the other, a digit a throwing time (the next one first, 0-9
// then a-z for more balls at once), trailing 0s left out, "0" for none; in
// pairs, "(left,right)" a throwing time; several jugglers, each juggler's
// so written between < | >.
std::string StateText(const PatternState& state);

bool StartsFromGround(const JugglingPattern& pattern);
bool IsGroundPattern(const JugglingPattern& pattern);  // some rotation does

// The first state the walk of one period comes back to before the period
// ends, with the two throwing times (0-based) made from it; nothing for a
// prime pattern.
struct RepeatedState {
    PatternState state;
    std::size_t firstStep = 0;
    std::size_t secondStep = 0;
    bool operator==(const RepeatedState&) const = default;
};
std::optional<RepeatedState> FirstRepeatedState(const JugglingPattern& pattern);
inline bool IsPrime(const JugglingPattern& pattern) { return !FirstRepeatedState(pattern).has_value(); }

// The rotation shown and listed: of the rotations (by whole throwing times)
// that start from the ground state, the highest; where none does, the highest
// of all. Steps are ordered lane by lane, weight by weight (higher above),
// as 423 is above 342. Its first throwing time.
std::size_t ShownRotation(const JugglingPattern& pattern);
std::vector<Step> RotatedSteps(const std::vector<Step>& steps, std::size_t first);

// The fewest steps from `from` to `to`, throws 0 to `highestThrow`; of several
// as short, the lowest (the lowest first step, then the next...). Empty where
// `from` is `to`; nothing where none lead there (different ball counts, or a
// state that needs a higher throw), or where the search gave up, having
// tried more states or throws than it may (`gaveUp` then says so): with
// several balls a hand and several hands a state has millions of steps.
std::optional<std::vector<Step>> ShortestTransition(const PatternState& from, const PatternState& to, int slotBeats,
                                                    int highestThrow, int mostPerLane = 1, bool* gaveUp = nullptr);

// Steps written in the jugglers' notation: one hand after the other a
// character a step ([34] for several balls, 0 for none); in pairs "(4,2x)";
// several jugglers a <...|...> a step, a p after a pass.
std::string StepsText(const std::vector<Step>& steps, int lanes, int jugglers = 1);
std::string PeriodText(const JugglingPattern& pattern);

// A pattern of the given steps (as StepsText writes them), one period, of
// one juggler.
JugglingPattern PatternOfSteps(const std::vector<Step>& steps, int lanes);

}  // namespace kivo
