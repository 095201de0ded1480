// Siteswap theory of a pattern's throws: the landing schedule (state) before
// each throw, ground or excited, prime, and the shortest transitions between
// states. Plain asynchronous siteswaps, one throw a beat; pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "siteswap/juggling_pattern.hpp"

namespace kivo {


// When the balls in the air come down: bit k is set when a ball lands k beats
// after the next throw's beat (bit 0: the ball the next throw throws).
using LandingState = std::uint64_t;

// The throws of a pattern as the check reads them (already uppercased):
// digits, "." as a throw of 0, the modifiers !, M, O, S, T left out (they do
// not change when a ball lands). Nothing for a pattern with "+" (it moves a
// throw into another's beat), a character outside the prompt's alphabet, or
// no throw at all.
std::optional<std::vector<int>> PlainThrows(std::string_view pattern);

// The throws written as digits (throws 0 to 9).
std::string ThrowText(std::span<const int> throws);

// True when the beats i + t_i (mod the period) are all different: every beat
// of a period catches exactly one ball. Throws are 0 or more.
bool IsSiteswap(std::span<const int> throws);

// The balls of a siteswap: the average throw.
int SiteswapBalls(std::span<const int> throws);

// b balls landing one a beat: the cascade's state.
LandingState GroundState(int balls);

// The state after throwing `height` from `state`, or nothing where that throw
// cannot be made: a throw of 1 or more needs a ball landing now, a 0 needs
// none, and no ball may already be due where the thrown one lands.
std::optional<LandingState> ThrowFrom(LandingState state, int height);

// The state before the first throw of a siteswap, as it is written: the
// landings of the throws of the periods before it.
LandingState StateBeforeFirstThrow(std::span<const int> throws);

// The states before each throw of a siteswap, in order.
std::vector<LandingState> StateWalk(std::span<const int> throws);

// The state as 1s and 0s, the next beat first, trailing 0s left out; "0" for
// no ball in the air.
std::string StateText(LandingState state);

// As written, the pattern's first throw is made from the ground state.
bool StartsFromGround(std::span<const int> throws);

// The rotation of a siteswap that the generator lists: of the rotations that
// start from the ground state, the highest (423, not 342); where none does
// (an excited pattern), the highest rotation of all (504 for 450). Its first
// throw's index in `throws`.
std::size_t ListedRotation(std::span<const int> throws);

// The rotation starting at `first`.
std::vector<int> Rotated(std::span<const int> throws, std::size_t first);

// Some rotation of the siteswap starts from the ground state.
bool IsGroundPattern(std::span<const int> throws);

// The first state the walk of one period comes back to before the period
// ends, with the two throws (0-based) made from it; nothing for a prime
// pattern, whose walk visits no state twice.
struct RepeatedLandingState {
    LandingState state = 0;
    std::size_t firstThrow = 0;
    std::size_t secondThrow = 0;
    bool operator==(const RepeatedLandingState&) const = default;
};
std::optional<RepeatedLandingState> FirstRepeatedState(std::span<const int> throws);

inline bool IsPrime(std::span<const int> throws) { return !FirstRepeatedState(throws).has_value(); }

// The fewest throws from `from` to `to`, each 0 to `highestThrow`; of several
// as short, the lowest in digit order (the lowest first throw, then the
// lowest second...). Empty where `from` is `to`; nothing where no throws of
// that height lead there (different ball counts, or a state that needs a
// higher throw).
std::optional<std::vector<int>> ShortestTransition(LandingState from, LandingState to,
                                                   int highestThrow = kHighestDigitThrow);

}  // namespace kivo
