// The jugglers' notation, the second language of the pattern prompt (chosen
// explicitly): throws 0-9 and a-z (a is 10), synchronous pairs (4,2x) with x
// for a crossing throw and a closing * for the same again with the hands
// swapped, multiplexes [32] of several balls thrown together, blanks between
// throws. It is read into the juggling-pattern model, which the sim plays and
// the tools judge; the two dialogs are not asked, the notation fixes the
// balls and where they start. Pure: the dialog that shows a reading is
// PrepareNotationPattern (pattern/notation_dialog.hpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "siteswap/juggling_pattern.hpp"

namespace kivo {

inline constexpr std::string_view kNotationCharacters =
    "Only throws 0-9 and a-z, x, p, ( , ) [ / ] < | >, * and blanks";
inline constexpr std::string_view kNotationNoThrow = "A pattern has to contain at least ONE throw.";

enum class NotationVerdict {
    Valid,
    Unreadable,    // not written in the notation (the message says where)
    NoThrow,       // blanks only
    Invalid,       // a hand catches more balls at a beat than it throws
    TooManyBalls,  // more balls than the ball table holds
};

struct NotationReading {
    NotationVerdict verdict = NotationVerdict::Valid;
    std::string message;      // what the prompt and the check say when not valid
    Cp437Text shown;          // the pattern as typed, its letters in lower case
    JugglingPattern pattern;  // what the sim plays (its period: a pair counts two, * doubles)
    int ballCount = 0;        // throws of one period over its beats
    int leftBalls = 0;        // balls the left hand starts with
};

// Reads a pattern of the jugglers' notation (either case) and judges it:
// valid when at every beat each hand catches as many balls as it throws.
NotationReading ReadNotation(std::string_view pattern);

// The most balls a pattern may have: as many as the animation can show.
inline constexpr int kMostNotationBalls = 20;

}  // namespace kivo
