/*
 * Works on siteswaps through 64-bit landing schedules, advanced with shifts and masks.
 * StateBeforeFirstThrow derives the schedule a throw list starts from, StateWalk carries it
 * forward a beat at a time through ThrowFrom, and ListedRotation, IsGroundPattern and
 * FirstRepeatedState search that walk. These presume throws that pass IsSiteswap and do not check
 * it. ShortestTransition needs no pattern: it searches the graph whose edges ThrowFrom defines.
 */
#include "pattern/siteswap_states.hpp"

#include <algorithm>
#include <bit>
#include <deque>
#include <unordered_map>

#include "sim/pattern_language.hpp"

namespace kivo {

namespace {

// The width of LandingState. A throw of t lands in bit t - 1, so 64 is the highest throw a state
// can hold.
constexpr int kStateBits = 64;

// Rotation `a` of `throws` compared with rotation `b`: <0, 0 or >0.
int CompareRotations(std::span<const int> throws, std::size_t a, std::size_t b) {
    const std::size_t period = throws.size();
    for (std::size_t i = 0; i < period; ++i) {
        const int x = throws[(a + i) % period];
        const int y = throws[(b + i) % period];
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace

std::optional<std::vector<int>> PlainThrows(std::string_view pattern) {
    std::vector<int> throws;
    for (const char ch : pattern) {
        if (IsThrowDigit(ch)) {
            throws.push_back(ch - '0');
        } else if (ch == kEmptyBeat) {
            throws.push_back(0);
        } else if (ch == '+' || !IsThrowModifier(ch)) {
            return std::nullopt;  // "+", or outside the alphabet
        }
    }
    if (throws.empty()) return std::nullopt;
    return throws;
}

std::string ThrowText(std::span<const int> throws) {
    std::string text;
    text.reserve(throws.size());
    for (const int height : throws) text += static_cast<char>('0' + height);
    return text;
}

bool IsSiteswap(std::span<const int> throws) {
    const std::size_t period = throws.size();
    if (period == 0) return false;
    std::vector<bool> caught(period, false);
    for (std::size_t beat = 0; beat < period; ++beat) {
        if (throws[beat] < 0) return false;
        // 531 lands on beats 5, 4 and 3, which mod 3 are 2, 1 and 0, all different. 321 lands on 3
        // each time, so its second throw is refused.
        const std::size_t landing = (beat + static_cast<std::size_t>(throws[beat])) % period;
        if (caught[landing]) return false;
        caught[landing] = true;
    }
    return true;
}

int SiteswapBalls(std::span<const int> throws) {
    int sum = 0;
    for (const int height : throws) sum += height;
    // Exact for a siteswap, whose average is whole; for other throws the division truncates.
    return throws.empty() ? 0 : sum / static_cast<int>(throws.size());
}

LandingState GroundState(int balls) {
    if (balls <= 0) return 0;
    // Shifting a 64-bit value by 64 is undefined, so the full state is made apart.
    if (balls >= kStateBits) return ~LandingState{0};
    return (LandingState{1} << balls) - 1;
}

std::optional<LandingState> ThrowFrom(LandingState state, int height) {
    if (height < 0 || height > kStateBits) return std::nullopt;
    const bool ballNow = (state & 1) != 0;
    if (height == 0) {
        if (ballNow) return std::nullopt;
        return state >> 1;
    }
    if (!ballNow) return std::nullopt;
    // The shift by one moves on a beat and drops the ball thrown, hence height - 1: from state 7 a
    // throw of 5 gives 3 | 16 = 19.
    const LandingState landing = LandingState{1} << (height - 1);
    const LandingState rest = state >> 1;
    if ((rest & landing) != 0) return std::nullopt;
    return rest | landing;
}

LandingState StateBeforeFirstThrow(std::span<const int> throws) {
    const long period = static_cast<long>(throws.size());
    if (period == 0) return 0;
    // Needs at least one throw, which the return above ensures. Nothing thrown more than this many
    // beats ago can still be in the air.
    const int highest = *std::max_element(throws.begin(), throws.end());
    LandingState state = 0;
    // a throw made `back` beats before the first lands `height - back` beats after it
    for (long back = 1; back <= highest; ++back) {
        // The remainder of a negative number is not positive in C++, so the period is added before
        // the second %. For 531, back = 1, 2, 3 reads 1, 3, 5, landing at 0, 1, 2: state 7.
        // Further back the landings are negative, already past.
        const int height = throws[static_cast<std::size_t>(((-back) % period + period) % period)];
        const long landing = height - back;
        if (landing >= 0 && landing < kStateBits) state |= LandingState{1} << landing;
    }
    return state;
}

std::vector<LandingState> StateWalk(std::span<const int> throws) {
    std::vector<LandingState> walk;
    walk.reserve(throws.size());
    LandingState state = StateBeforeFirstThrow(throws);
    for (const int height : throws) {
        walk.push_back(state);
        // a siteswap's throws can always be made from its own states
        state = ThrowFrom(state, height).value_or(state);
    }
    return walk;
}

std::string StateText(LandingState state) {
    if (state == 0) return "0";
    std::string text;
    for (; state != 0; state >>= 1) text += (state & 1) != 0 ? '1' : '0';
    return text;
}

bool StartsFromGround(std::span<const int> throws) {
    return StateBeforeFirstThrow(throws) == GroundState(SiteswapBalls(throws));
}

std::size_t ListedRotation(std::span<const int> throws) {
    const std::vector<LandingState> walk = StateWalk(throws);
    const LandingState ground = GroundState(SiteswapBalls(throws));
    const bool groundPattern = std::find(walk.begin(), walk.end(), ground) != walk.end();
    std::optional<std::size_t> best;
    for (std::size_t first = 0; first < throws.size(); ++first) {
        // For 342 the walk is 7, 7, 11, so only rotations 0 (342) and 1 (423) compete, and 1 is
        // returned.
        if (groundPattern && walk[first] != ground) continue;
        // The strict comparison keeps the earliest of equal rotations: 333 gives 0.
        if (!best || CompareRotations(throws, first, *best) > 0) best = first;
    }
    return best.value_or(0);
}

std::vector<int> Rotated(std::span<const int> throws, std::size_t first) {
    std::vector<int> rotated;
    rotated.reserve(throws.size());
    for (std::size_t i = 0; i < throws.size(); ++i) rotated.push_back(throws[(first + i) % throws.size()]);
    return rotated;
}

bool IsGroundPattern(std::span<const int> throws) {
    const std::vector<LandingState> walk = StateWalk(throws);
    return std::find(walk.begin(), walk.end(), GroundState(SiteswapBalls(throws))) != walk.end();
}

std::optional<RepeatedLandingState> FirstRepeatedState(std::span<const int> throws) {
    const std::vector<LandingState> walk = StateWalk(throws);
    // The later index runs outside, so the earliest return is found, whichever state it is to.
    for (std::size_t second = 1; second < walk.size(); ++second) {
        for (std::size_t first = 0; first < second; ++first) {
            if (walk[first] == walk[second]) return RepeatedLandingState{walk[first], first, second};
        }
    }
    return std::nullopt;
}

std::optional<std::vector<int>> ShortestTransition(LandingState from, LandingState to, int highestThrow) {
    if (from == to) return std::vector<int>{};
    // ThrowFrom never changes the number of balls, so unequal counts are refused without a search.
    if (std::popcount(from) != std::popcount(to) || highestThrow < 0) return std::nullopt;
    highestThrow = std::min(highestThrow, kStateBits);
    // breadth first, the throws of each state tried from the lowest: the first
    // way found to each state is the lowest of the shortest
    struct Step {
        LandingState previous;
        int height;
    };
    std::unordered_map<LandingState, Step> reached;
    // The start counts as reached, so no way leads back into it; its -1 is never read, as the
    // trace below stops at `from`.
    reached.emplace(from, Step{from, -1});
    std::deque<LandingState> queue{from};
    while (!queue.empty()) {
        const LandingState state = queue.front();
        queue.pop_front();
        for (int height = 0; height <= highestThrow; ++height) {
            const std::optional<LandingState> next = ThrowFrom(state, height);
            if (!next || reached.contains(*next)) continue;
            // Recorded before the test for `to`, because the trace back reads this entry too.
            reached.emplace(*next, Step{state, height});
            if (*next == to) {
                std::vector<int> throws;
                // From 7 to 21, both 4, 5 and 6, 3 take two throws. State 11, reached by the 4,
                // leaves the queue first, so the trace collects 5, 4 and the reversal gives 4, 5.
                for (LandingState at = to; at != from; at = reached.at(at).previous) {
                    throws.push_back(reached.at(at).height);
                }
                std::reverse(throws.begin(), throws.end());
                return throws;
            }
            queue.push_back(*next);
        }
    }
    return std::nullopt;
}

}  // namespace kivo
