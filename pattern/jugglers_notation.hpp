// The jugglers' notation, the second language of the pattern prompt (chosen
// explicitly): throws 0-9 and a-z (a is 10), synchronous pairs (4,2x) with x
// for a crossing throw and a closing * for the same again with the hands
// swapped, multiplexes [32] of several balls thrown together, blanks between
// throws. It is read into the beat schedule the sim plays; the two dialogs
// are not asked, the notation fixes the balls and where they start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/program.hpp"

namespace kivo {

inline constexpr std::string_view kNotationCharacters =
    "Only throws 0-9 and a-z, x, ( , ) [ ], * and blanks please";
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
    NotationPlan plan;        // what the sim plays
    bool synchronous = false; // pairs
    int beats = 0;            // beats of one period (a pair counts two, * doubles)
    int ballCount = 0;        // throws of one period over its beats
    int leftBalls = 0;        // balls the left hand starts with
    // one hand after the other, one ball a throw: the throws of one period
    std::vector<int> plainThrows;
};

// Reads a pattern of the jugglers' notation (either case) and judges it:
// valid when at every beat each hand catches as many balls as it throws.
NotationReading ReadNotation(std::string_view pattern);

// PreparePattern for the jugglers' notation: reads program.pattern, refuses
// it with the reason, or shows the balls it fixes and waits for the key that
// starts the display. True when the pattern is accepted.
bool PrepareNotationPattern(Program& program);

}  // namespace kivo
