// kivo --transition FROM TO: the shortest ways from one pattern to another
// and back, and one pattern that juggles the whole round.
#pragma once

#include "platform/notation.hpp"

#include <string>
#include <string_view>

namespace kivo {

inline constexpr int kTransitionDone = 0;
inline constexpr int kTransitionTooLong = 1;  // the joined pattern does not fit the prompt
inline constexpr int kTransitionRefused = 2;  // FROM or TO is no siteswap, or their balls differ

// The report on `out` and what went wrong on `err`; the exit code. With
// `joinedOnly`, `out` holds only the joined pattern and its line end.
// FROM and TO are read in the language given: both must be of one kind (one
// hand after the other, or pairs) and have the same balls.
int RunTransition(std::string_view from, std::string_view to, bool joinedOnly, std::string& out, std::string& err,
                  Notation notation = Notation::Own);

}  // namespace kivo
