/*
 * Models a juggling pattern as a walk over states, each holding the balls still due per throwing
 * time and lane. PeriodSteps and StateWalk read a pattern over the same throwing times, one as
 * throws and one as states, and the ground, prime and shown rotation answers come from those
 * lists. StateAfter and StepWalk go forward instead: they drop the slot just thrown and add the
 * new landings, and ShortestTransition searches over such moves. State equality depends on
 * trailing empty slots being gone, so code that may leave some calls Trim before handing a state
 * on.
 */
#include "siteswap/pattern_states.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <tuple>

namespace kivo {

namespace {

// Beyond this many states a transition search gives up rather than fill the
// memory: throws far higher than the patterns need have that many.
constexpr std::size_t kMostSearchedStates = 1u << 20;
// Nor does it try more than this many throws in all: with several balls a
// hand and several hands a state can have millions of steps.
constexpr std::uint64_t kMostTriedThrows = 10'000'000;

// Removes whole slots only, so `due` stays a multiple of the lane count. A lane count of 0 is
// taken as 1, since removing nothing at a time would never end the loop.
void Trim(PatternState& state) {
    const std::size_t lanes = state.lanes == 0 ? 1 : state.lanes;
    while (state.due.size() >= lanes &&
           std::all_of(state.due.end() - static_cast<long>(lanes), state.due.end(), [](std::uint8_t n) { return n == 0; }))
        state.due.resize(state.due.size() - lanes);
}

// Grows `due` by whole slots, and does so even for a count of 0, so a caller that adds zeros has
// to trim afterwards.
void AddDue(PatternState& state, int slot, int lane, int count = 1) {
    const std::size_t at = static_cast<std::size_t>(slot) * state.lanes + static_cast<std::size_t>(lane);
    if (state.due.size() <= at) state.due.resize((static_cast<std::size_t>(slot) + 1) * state.lanes, 0);
    state.due[at] = static_cast<std::uint8_t>(state.due[at] + count);
}

// The lane of a hand: one hand after the other, its juggler's; in pairs its own.
int LaneOf(const JugglingPattern& pattern, int hand) {
    return pattern.timing == Timing::Pairs ? hand : hand / kHandsPerJuggler;
}

// A step's throws of one lane, highest first.
std::vector<std::pair<int, int>> LaneTosses(const Step& step, int lane) {
    // Each pair is the weight and whether the ball changes lane, so a crossing throw ranks above a
    // straight one of the same weight. Which other lane it goes to is not kept.
    std::vector<std::pair<int, int>> tosses;
    for (const Toss& toss : step.tosses) {
        if (toss.fromLane == lane && toss.weight > 0) tosses.emplace_back(toss.weight, toss.toLane != toss.fromLane);
    }
    std::sort(tosses.begin(), tosses.end(), std::greater<>());
    // An idle lane becomes a single 0, whether the step has no toss there or one of weight 0.
    if (tosses.empty()) tosses.emplace_back(0, 0);
    return tosses;
}

}  // namespace

// The first lane that differs decides, and inside it the highest throw that differs: [43] is above
// [42] because the 4s tie and 3 beats 2. With more than two lanes, 0 can also mean steps that
// differ only in which other lane a ball goes to.
int CompareSteps(const Step& a, const Step& b, int lanes) {
    for (int lane = 0; lane < lanes; ++lane) {
        const auto x = LaneTosses(a, lane);
        const auto y = LaneTosses(b, lane);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

namespace {

// Compares the cycle read from step a with the same cycle read from step b, wrapping at the end. A
// result of 0 after n steps means the two rotations rank the same, as in a pattern that repeats a
// shorter one.
int CompareRotations(const std::vector<Step>& steps, std::size_t a, std::size_t b, int lanes) {
    const std::size_t n = steps.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int c = CompareSteps(steps[(a + i) % n], steps[(b + i) % n], lanes);
        if (c != 0) return c;
    }
    return 0;
}

// Where the throw of a lane may land: the weights that fit the throwing
// times, each straight back and then into every other lane.
std::vector<Toss> TossChoices(int lane, int lanes, int slotBeats, int highestThrow) {
    // The order matters, because StepsFrom and StepWalk both take their lowest-first order from
    // it. In pairs with a highest throw of 5, lane 0 of 2 gets 2 to lane 0, 2 to lane 1, 4 to lane
    // 0 and 4 to lane 1. slotBeats must be at least 1 or the weight never grows.
    std::vector<Toss> choices;
    for (int weight = slotBeats; weight <= highestThrow; weight += slotBeats) {
        choices.push_back(Toss{weight, static_cast<std::uint8_t>(lane), static_cast<std::uint8_t>(lane)});
        for (int to = 0; to < lanes; ++to) {
            if (to != lane) choices.push_back(Toss{weight, static_cast<std::uint8_t>(lane), static_cast<std::uint8_t>(to)});
        }
    }
    return choices;
}

}  // namespace

std::vector<Step> StepsFrom(const PatternState& state, int slotBeats, int highestThrow) {
    // Starts from one empty step and multiplies it by the choices of each lane in turn, so a state
    // with nothing due now still yields one step, the empty one.
    std::vector<Step> steps{Step{}};
    for (int lane = 0; lane < state.lanes; ++lane) {
        const int count = state.At(0, lane);
        if (count == 0) continue;
        const std::vector<Toss> choices = TossChoices(lane, state.lanes, slotBeats, highestThrow);
        // Balls are due but no weight fits, so no step at all exists. This differs from the single
        // empty step of an idle state.
        if (choices.empty()) return {};
        std::vector<Step> next;
        for (const Step& before : steps) {
            // non-decreasing choice indices make each multiset once
            std::vector<std::size_t> pick(static_cast<std::size_t>(count), 0);
            for (;;) {
                Step step = before;
                for (const std::size_t k : pick) step.tosses.push_back(choices[k]);
                next.push_back(std::move(step));
                // Moves on to the next multiset like an odometer: the rightmost pick that is not
                // yet at the last choice goes up. Two balls with three choices run 00, 01, 02, 11,
                // 12, 22.
                int i = count - 1;
                while (i >= 0 && pick[static_cast<std::size_t>(i)] + 1 == choices.size()) --i;
                if (i < 0) break;
                ++pick[static_cast<std::size_t>(i)];
                // The later picks restart at the raised value and not at 0, otherwise 01 and 10
                // would both appear.
                for (std::size_t j = static_cast<std::size_t>(i) + 1; j < pick.size(); ++j)
                    pick[j] = pick[static_cast<std::size_t>(i)];
            }
        }
        steps = std::move(next);
    }
    return steps;
}

namespace {

std::string Balls(int count) { return std::string(1, WeightCharacter(count)); }

// The weight a throw's text starts with.
int WeightOf(const std::string& text) {
    // Weights run 0 to 9 and then a for 10 onwards, so the first character is enough, whatever x
    // or p marks follow it.
    const char ch = text.empty() ? '0' : text.front();
    return ch <= '9' ? ch - '0' : ch - 'a' + 10;
}

}  // namespace

// Anything outside the stored slots reads as 0, so callers may ask about slots that Trim has
// removed. The index is computed before the checks, but a wrapped one from a negative slot is
// never used.
int PatternState::At(int slot, int lane) const {
    const std::size_t at = static_cast<std::size_t>(slot) * lanes + static_cast<std::size_t>(lane);
    return slot < 0 || lane < 0 || lane >= lanes || at >= due.size() ? 0 : due[at];
}

int PatternState::Balls() const {
    int balls = 0;
    for (const std::uint8_t n : due) balls += n;
    return balls;
}

int StateLanes(const JugglingPattern& pattern) {
    return pattern.timing == Timing::Pairs ? pattern.Hands() : pattern.jugglers;
}

int SlotBeats(const JugglingPattern& pattern) { return pattern.timing == Timing::Pairs ? 2 : 1; }

std::vector<Step> PeriodSteps(const JugglingPattern& pattern) {
    std::vector<Step> steps;
    const int slotBeats = SlotBeats(pattern);
    // The beats can cover more than one period (PatternOfSteps writes two when the step count is
    // odd), so the period ends the loop too. In pairs each second beat is passed over.
    for (int b = 0; b < pattern.period && static_cast<std::size_t>(b) < pattern.beats.size(); b += slotBeats) {
        Step step;
        for (const Throw& thrown : pattern.beats[static_cast<std::size_t>(b)].throws) {
            step.tosses.push_back(Toss{thrown.weight, static_cast<std::uint8_t>(LaneOf(pattern, thrown.hand)),
                                       static_cast<std::uint8_t>(LaneOf(pattern, thrown.catchHand))});
        }
        // Sorting by lane, then highest weight, then landing lane gives equal Steps for the same
        // throws, however the beat listed them.
        std::sort(step.tosses.begin(), step.tosses.end(), [](const Toss& a, const Toss& b) {
            return std::tuple(a.fromLane, -a.weight, a.toLane) < std::tuple(b.fromLane, -b.weight, b.toLane);
        });
        steps.push_back(std::move(step));
    }
    return steps;
}

// With one lane and one ball a lane, state 111 becomes 11 once the ball in hand is thrown. A 3
// then lands in slot 2 and gives 111 again, while a 2 would land in slot 1, which is taken, and
// the step is refused.
std::optional<PatternState> StateAfter(const PatternState& state, const Step& step, int slotBeats, int mostPerLane) {
    if (slotBeats < 1) return std::nullopt;
    std::vector<int> thrown(state.lanes, 0);
    for (const Toss& toss : step.tosses) {
        if (toss.weight == 0) continue;
        if (toss.weight < 0 || toss.weight % slotBeats != 0 || toss.fromLane >= state.lanes || toss.toLane >= state.lanes)
            return std::nullopt;
        ++thrown[toss.fromLane];
    }
    // Every due ball must be thrown and no other, so the ball count carries over from state to
    // state. A toss of weight 0 was not counted above and cannot stand in for a due ball.
    for (int lane = 0; lane < state.lanes; ++lane) {
        if (thrown[static_cast<std::size_t>(lane)] != state.At(0, lane)) return std::nullopt;
    }
    PatternState next;
    next.lanes = state.lanes;
    next.jugglers = state.jugglers;
    // Time moves on by one slot. The minimum covers an empty state, which has no first slot to
    // drop.
    next.due.assign(state.due.begin() + std::min<std::size_t>(state.lanes, state.due.size()), state.due.end());
    for (const Toss& toss : step.tosses) {
        if (toss.weight == 0) continue;
        // The shift above has already used up one throwing time, hence the minus 1: a 1 lands in
        // slot 0, and in pairs a 4 lands in slot 1.
        const int slot = toss.weight / slotBeats - 1;
        AddDue(next, slot, toss.toLane);
        if (next.At(slot, toss.toLane) > mostPerLane) return std::nullopt;
    }
    Trim(next);
    return next;
}

PatternState GroundState(int lanes, int balls, int jugglers) {
    PatternState state;
    state.lanes = static_cast<std::uint8_t>(std::max(lanes, 1));
    state.jugglers = static_cast<std::uint8_t>(std::max(jugglers, 1));
    // Five balls in two lanes fill (1,1)(1,1)(1,0). Each slot added holds a ball, so nothing needs
    // trimming.
    for (int ball = 0; ball < balls; ++ball) AddDue(state, ball / state.lanes, ball % state.lanes);
    return state;
}

PatternState GroundStateOf(const JugglingPattern& pattern) {
    return GroundState(StateLanes(pattern), BallCount(pattern), pattern.jugglers);
}

namespace {

// The state before the throwing time at beat `at` of the cycle: the landings
// still to come of the throws made before it, the cycle repeating backwards.
PatternState StateAtBeat(const JugglingPattern& pattern, int at) {
    PatternState state;
    state.lanes = static_cast<std::uint8_t>(StateLanes(pattern));
    state.jugglers = static_cast<std::uint8_t>(pattern.jugglers);
    const int cycle = static_cast<int>(pattern.beats.size());
    if (cycle == 0) return state;
    const int slotBeats = SlotBeats(pattern);
    // Looks back as far as the highest throw reaches, going round the cycle more than once if
    // needed. For a pattern of 3s alone, looking back 1, 2 and 3 beats finds landings 2, 1 and 0
    // beats ahead, which is state 111.
    for (int back = 1; back <= pattern.maxWeight; ++back) {
        // The remainder of a negative number is negative in C++, so the cycle is added and the
        // remainder taken again.
        const int beat = ((at - back) % cycle + cycle) % cycle;
        for (const Throw& thrown : pattern.beats[static_cast<std::size_t>(beat)].throws) {
            const int landing = thrown.weight - back;
            // A negative landing means the ball came down before this beat. A landing of 0 is due
            // right now and counts.
            if (landing < 0) continue;
            AddDue(state, landing / slotBeats, LaneOf(pattern, thrown.catchHand));
        }
    }
    Trim(state);
    return state;
}

}  // namespace

PatternState StateBeforeFirst(const JugglingPattern& pattern) { return StateAtBeat(pattern, 0); }

// Entry i is the state before step i of PeriodSteps. The two loops must keep the same bounds, as
// ShownRotation uses one index for both lists.
std::vector<PatternState> StateWalk(const JugglingPattern& pattern) {
    std::vector<PatternState> walk;
    const int slotBeats = SlotBeats(pattern);
    for (int b = 0; b < pattern.period && static_cast<std::size_t>(b) < pattern.beats.size(); b += slotBeats)
        walk.push_back(StateAtBeat(pattern, b));
    return walk;
}

std::string StateText(const PatternState& state) {
    if (state.jugglers > 1) {
        // each juggler's lanes as a state of its own
        const int per = std::max(state.lanes / state.jugglers, 1);
        std::string text = "<";
        for (int j = 0; j < state.jugglers; ++j) {
            PatternState own;
            // `own` keeps its default of one juggler, so the recursive call below takes the
            // single-juggler path and goes no deeper.
            own.lanes = static_cast<std::uint8_t>(per);
            for (int slot = 0; slot < state.Slots(); ++slot)
                for (int lane = 0; lane < per; ++lane) AddDue(own, slot, lane, state.At(slot, j * per + lane));
            // The copied zeros may leave empty slots at the end. Without them each juggler's text
            // has its own length: two jugglers with (1,1) and then (1,0) due read <11|1>.
            Trim(own);
            text += (j > 0 ? "|" : "") + StateText(own);
        }
        return text + ">";
    }
    const int slots = state.Slots();
    std::string text;
    if (state.lanes == 1) {
        if (slots == 0) return "0";
        for (int slot = 0; slot < slots; ++slot) text += Balls(state.At(slot, 0));
        return text;
    }
    // An empty state still writes one slot, so in pairs it reads (0,0) and not an empty text.
    for (int slot = 0; slot < std::max(slots, 1); ++slot) {
        text += state.lanes == 2 ? "(" : "<";
        for (int lane = 0; lane < state.lanes; ++lane) {
            if (lane > 0) text += state.lanes == 2 ? "," : "|";
            text += Balls(state.At(slot, lane));
        }
        text += state.lanes == 2 ? ")" : ">";
    }
    return text;
}

bool StartsFromGround(const JugglingPattern& pattern) {
    return StateBeforeFirst(pattern) == GroundStateOf(pattern);
}

bool IsGroundPattern(const JugglingPattern& pattern) {
    const std::vector<PatternState> walk = StateWalk(pattern);
    return std::find(walk.begin(), walk.end(), GroundStateOf(pattern)) != walk.end();
}

std::optional<RepeatedState> FirstRepeatedState(const JugglingPattern& pattern) {
    const std::vector<PatternState> walk = StateWalk(pattern);
    // The later position drives the outer loop, so the earliest return wins: a walk A B B A
    // reports B at 1 and 2, not A at 0 and 3. Coming back to the start when the period ends is not
    // in the walk and does not count.
    for (std::size_t second = 1; second < walk.size(); ++second) {
        for (std::size_t first = 0; first < second; ++first) {
            if (walk[first] == walk[second]) return RepeatedState{walk[first], first, second};
        }
    }
    return std::nullopt;
}

// For 342 the states before its steps are 111, 111 and 1101. Only the rotations 342 and 423 start
// from the ground state 111, and 423 is the higher, so the result is 1.
std::size_t ShownRotation(const JugglingPattern& pattern) {
    const std::vector<PatternState> walk = StateWalk(pattern);
    const std::vector<Step> steps = PeriodSteps(pattern);
    const int lanes = StateLanes(pattern);
    const PatternState ground = GroundStateOf(pattern);
    const bool groundPattern = std::find(walk.begin(), walk.end(), ground) != walk.end();
    std::optional<std::size_t> best;
    for (std::size_t first = 0; first < steps.size() && first < walk.size(); ++first) {
        if (groundPattern && walk[first] != ground) continue;
        // Only a strictly higher rotation replaces the best, so among equal ones the earliest
        // stays.
        if (!best || CompareRotations(steps, first, *best, lanes) > 0) best = first;
    }
    return best.value_or(0);
}

std::vector<Step> RotatedSteps(const std::vector<Step>& steps, std::size_t first) {
    std::vector<Step> rotated;
    rotated.reserve(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) rotated.push_back(steps[(first + i) % steps.size()]);
    return rotated;
}

namespace {

// Every step a state allows and the state after it, the lowest first (as
// StepsFrom orders them), made toss by toss: a toss that would put more than
// `most` balls into one lane at one time is not tried further. `visit`
// returns false to stop; so does running out of `budget` throws tried.
// False when stopped.
class StepWalk {
public:
    StepWalk(const PatternState& state, int slotBeats, int highestThrow, int most, std::uint64_t& budget)
        : state_(state), slotBeats_(slotBeats), most_(most), budget_(budget) {
        // next_ starts as the state with its first slot dropped. Lane then adds and removes
        // landings in place, without copying the state for each toss.
        next_.lanes = state.lanes;
        next_.jugglers = state.jugglers;
        next_.due.assign(state.due.begin() + std::min<std::size_t>(state.lanes, state.due.size()), state.due.end());
        // room for the highest throw's landing
        const int slots = highestThrow / std::max(slotBeats, 1);
        // Lane indexes `due` without a bounds check, so the slots must exist beforehand. The spare
        // ones may stay empty, which is why each result is trimmed.
        if (next_.Slots() < slots) next_.due.resize(static_cast<std::size_t>(slots) * state.lanes, 0);
        for (int lane = 0; lane < state.lanes; ++lane)
            choices_.push_back(TossChoices(lane, state.lanes, slotBeats, highestThrow));
    }

    template <typename Visit>
    bool Walk(Visit&& visit) {
        return Lane(0, 0, 0, visit);
    }

private:
    // Picks the balls of one lane one after another, then moves to the next lane. `chosen` counts
    // the balls already picked here, and `first` is the lowest choice still allowed, so each
    // multiset comes up once. A lane whose balls fit nowhere ends that branch without a visit, and
    // the walk goes on.
    template <typename Visit>
    bool Lane(int lane, int chosen, std::size_t first, Visit& visit) {
        if (lane == state_.lanes) {
            // Trims a copy, because next_ must keep its full size for the tosses still to be
            // tried.
            PatternState after = next_;
            Trim(after);
            return visit(step_, after);
        }
        if (chosen == state_.At(0, lane)) return Lane(lane + 1, 0, 0, visit);
        const std::vector<Toss>& choices = choices_[static_cast<std::size_t>(lane)];
        for (std::size_t k = first; k < choices.size(); ++k) {
            // The budget counts each toss tried, including those the lane limit rejects next, so
            // it bounds the work and not just the results.
            if (budget_ == 0) return false;
            --budget_;
            const Toss& toss = choices[k];
            const std::size_t at =
                static_cast<std::size_t>(toss.weight / slotBeats_ - 1) * state_.lanes + static_cast<std::size_t>(toss.toLane);
            if (next_.due[at] + 1 > most_) continue;
            ++next_.due[at];
            step_.tosses.push_back(toss);
            const bool goOn = Lane(lane, chosen + 1, k, visit);
            // Undone before the result is looked at, so step_ and next_ are restored even when the
            // walk is stopping.
            step_.tosses.pop_back();
            --next_.due[at];
            if (!goOn) return false;
        }
        return true;
    }

    const PatternState& state_;
    int slotBeats_;
    int most_;
    // Held by reference, so one allowance is shared by the walks of all states in a search.
    std::uint64_t& budget_;
    PatternState next_;
    Step step_;
    std::vector<std::vector<Toss>> choices_;
};

}  // namespace

// From 111 to 1101 with one ball a lane, 1 and 2 hit taken slots, 3 leads back to 111, and 4 gives
// 1101, so the answer is the single step 4.
std::optional<std::vector<Step>> ShortestTransition(const PatternState& from, const PatternState& to, int slotBeats,
                                                    int highestThrow, int mostPerLane, bool* gaveUp) {
    if (gaveUp) *gaveUp = false;
    if (from == to) return std::vector<Step>{};
    // Steps neither add nor lose balls, so differing counts can be refused without a search.
    if (from.Balls() != to.Balls() || from.lanes != to.lanes || highestThrow < 0) return std::nullopt;
    // breadth first, the steps of each state tried from the lowest: the first
    // way found to each state is the lowest of the shortest
    struct Reached {
        std::vector<std::uint8_t> previous;
        Step step;
    };
    if (slotBeats < 1) return std::nullopt;
    // Keyed by the due balls alone, since the lanes and jugglers stay the same throughout. The
    // start is entered too, so no way leads back through it.
    std::map<std::vector<std::uint8_t>, Reached> reached;
    reached.emplace(from.due, Reached{from.due, Step{}});
    std::deque<PatternState> queue{from};
    std::uint64_t budget = kMostTriedThrows;
    std::optional<std::vector<Step>> found;
    bool full = false;
    while (!queue.empty() && !found && !full) {
        // A copy, because the queue's front is destroyed by the next line while the walk still
        // refers to the state.
        const PatternState state = queue.front();
        queue.pop_front();
        StepWalk walk(state, slotBeats, highestThrow, mostPerLane, budget);
        const bool whole = walk.Walk([&](const Step& step, const PatternState& next) {
            if (reached.contains(next.due)) return true;
            // Entered before the test for the goal, because tracing the way back looks up the
            // goal's own entry.
            reached.emplace(next.due, Reached{state.due, step});
            if (next == to) {
                std::vector<Step> steps;
                // Follows the links from the goal to the start, so the steps come out last first
                // and are reversed.
                for (std::vector<std::uint8_t> at = to.due; at != from.due; at = reached.at(at).previous)
                    steps.push_back(reached.at(at).step);
                std::reverse(steps.begin(), steps.end());
                found = std::move(steps);
                return false;
            }
            if (reached.size() > kMostSearchedStates) {
                full = true;
                return false;
            }
            queue.push_back(next);
            return true;
        });
        // A walk also stops when the goal is found or the map is full. What remains is an
        // exhausted budget, and then the absence of a way is not proven.
        if (!whole && !found) full = true;  // the throws to try ran out
    }
    // Lets the caller tell a search cut short from one that ran through all reachable states and
    // found nothing.
    if (gaveUp) *gaveUp = full && !found;
    return found;
}

std::string StepsText(const std::vector<Step>& steps, int lanes, int jugglers) {
    std::string text;
    jugglers = std::max(jugglers, 1);
    const int per = std::max(lanes / jugglers, 1);  // a juggler's lanes: 1, or 2 in pairs
    const auto side = [&](const Step& step, int lane) {
        std::vector<std::string> marked;
        for (const Toss& toss : step.tosses) {
            if (toss.fromLane != lane || toss.weight == 0) continue;
            std::string one(1, WeightCharacter(toss.weight));
            // Lanes go juggler by juggler, two each in pairs, so odd against even is a change of
            // side and the quotient names the juggler. A 4 from lane 0 to lane 3 is both, and
            // reads 4xp.
            if (per == 2 && toss.toLane % 2 != toss.fromLane % 2) one += 'x';
            if (toss.toLane / per != toss.fromLane / per) one += 'p';
            marked.push_back(one);
        }
        // the higher throws first
        std::sort(marked.begin(), marked.end(), [](const std::string& a, const std::string& b) {
            return std::pair(WeightOf(a), a) > std::pair(WeightOf(b), b);
        });
        if (marked.empty()) return std::string("0");
        std::string part;
        for (const std::string& one : marked) {
            // a digit straight after a p would name a juggler: a / between
            if (!part.empty() && part.back() == 'p') part += '/';
            part += one;
        }
        return marked.size() == 1 ? part : "[" + part + "]";
    };
    const auto juggler = [&](const Step& step, int j) {
        if (per == 1) return side(step, j);
        return "(" + side(step, j * 2) + "," + side(step, j * 2 + 1) + ")";
    };
    for (const Step& step : steps) {
        if (jugglers == 1) {
            text += juggler(step, 0);
            continue;
        }
        text += "<";
        for (int j = 0; j < jugglers; ++j) text += (j > 0 ? "|" : "") + juggler(step, j);
        text += ">";
    }
    return text;
}

std::string PeriodText(const JugglingPattern& pattern) {
    return StepsText(PeriodSteps(pattern), StateLanes(pattern), pattern.jugglers);
}

JugglingPattern PatternOfSteps(const std::vector<Step>& steps, int lanes) {
    JugglingPattern pattern;
    int textPos = 1;
    if (lanes == 1) {
        pattern.period = static_cast<int>(steps.size());
        // Hands alternate by beat, so after an odd number of steps the other hand begins. Three
        // steps therefore need six beats before the hands repeat, while the period stays 3.
        const std::size_t cycle = steps.size() % 2 == 0 ? steps.size() : 2 * steps.size();
        std::vector<int> positions, lengths;
        for (const Step& step : steps) {
            const int length = static_cast<int>(StepsText({step}, 1).size());
            positions.push_back(textPos);
            lengths.push_back(length);
            textPos += length;
        }
        for (std::size_t b = 0; b < cycle; ++b) {
            const std::size_t s = b % steps.size();
            Beat beat;
            beat.textPos = positions[s];
            beat.textLength = lengths[s];
            const auto hand = static_cast<std::uint8_t>(b % 2);
            for (const Toss& toss : steps[s].tosses) {
                if (toss.weight == 0) continue;
                // The beat of landing decides the catching hand: from beat 0 a 3 lands on an odd
                // beat in hand 1, and a 4 comes back to hand 0.
                beat.throws.push_back(
                    Throw{toss.weight, hand, static_cast<std::uint8_t>((b + static_cast<std::size_t>(toss.weight)) % 2)});
                pattern.maxWeight = std::max(pattern.maxWeight, toss.weight);
            }
            pattern.beats.push_back(std::move(beat));
        }
        return pattern;
    }
    // Lanes are hands here and go into the throws directly, so an odd number of steps needs no
    // doubling.
    pattern.timing = Timing::Pairs;
    pattern.period = static_cast<int>(steps.size()) * 2;
    for (const Step& step : steps) {
        const int length = static_cast<int>(StepsText({step}, lanes).size());
        Beat both;
        both.textPos = textPos;
        both.textLength = length;
        for (const Toss& toss : step.tosses) {
            if (toss.weight == 0) continue;
            both.throws.push_back(Throw{toss.weight, toss.fromLane, toss.toLane});
            pattern.maxWeight = std::max(pattern.maxWeight, toss.weight);
        }
        // The beat in between has no throws but must be there, as weights and the period count
        // beats and PeriodSteps advances by two. It points at the same text as the pair before it.
        Beat between;
        between.textPos = textPos;
        between.textLength = length;
        pattern.beats.push_back(std::move(both));
        pattern.beats.push_back(std::move(between));
        textPos += length;
    }
    return pattern;
}

}  // namespace kivo
