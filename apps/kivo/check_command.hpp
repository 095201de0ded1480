// kivo --check PATTERN: the pattern check printed as plain text.
#pragma once

#include "platform/notation.hpp"
#include "siteswap/juggling_pattern.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace kivo {

// Exit codes of the check.
inline constexpr int kCheckValid = 0;     // valid, or not judged (the text says which)
inline constexpr int kCheckInvalid = 1;   // two throws land in one beat
inline constexpr int kCheckRefused = 2;   // the prompt would refuse the pattern

// The pattern (UTF-8) as the check takes it: as if typed at the prompt and
// uppercased, refused (with the line that says why in `why`) where the prompt
// would refuse it or where typing would leave part of it out. `command` names
// the option and `which` the operand in the line about a pattern too long.
std::optional<Cp437Text> ReadCheckedPattern(std::string_view pattern, std::string_view command, std::string& why,
                                            std::string_view which = "PATTERN");

// The state lines of a valid pattern: where its first throw is made from,
// ground or excited (and then the fewest throws in from the ground state and
// back out, throws to `highestThrow`), and whether it is prime.
void AppendStateLines(std::string& out, const JugglingPattern& pattern, int highestThrow);

// The highest throw that the tools' transitions use between patterns of the
// language: the digits' 9; in the jugglers' notation the patterns' own
// highest throw (and what the ground state of their balls needs), at least 9
// for one juggler of one ball a throw, since with several balls a hand or
// several jugglers every throw more makes the search far larger.
int TransitionHeight(Notation notation, const JugglingPattern& a, const JugglingPattern& b);

// A search that gave up says so instead of a transition.
inline constexpr std::string_view kSearchGaveUp = "not found: too many ways to search through";

// The most balls a hand of the pattern holds at one throwing time.
int MostPerLane(const JugglingPattern& pattern);

// Checks the pattern (UTF-8, taken as if typed at the prompt) and appends
// the report to `out`; the exit code.
int RunCheck(std::string_view pattern, std::string& out);

}  // namespace kivo
