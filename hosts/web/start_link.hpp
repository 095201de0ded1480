// A shareable start: the page's address names a pattern (index.html#531) and,
// if wanted, the answers of the two dialogs (?pattern=531&balls=3&left=2).
// The page then answers the prompt, the dialogs and the key wait that starts
// the display as if they had been typed (hosts/common/scripted_answers.hpp):
// a dialog the link gives no value for keeps its proposal, after the warning
// that the pattern does not look right the key is the user's, and a refused
// value ends the script and the user goes on from there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/scripted_answers.hpp"
#include "platform/notation.hpp"
#include "platform/platform.hpp"

namespace kivo {

struct StartLink {
    Cp437Text pattern;                 // empty: no start from the address
    std::optional<Cp437Text> balls;    // the answer to "Number of balls"; none keeps the proposal
    std::optional<Cp437Text> left;     // the answer to "Balls in left hand"
    Notation notation = Notation::Own;  // notation=standard: patterns in the jugglers' notation
    // figure=hands: the hands drawn; figure=juggler: the juggler behind them too
    bool hands = false;
    bool juggler = false;
    // Why the link starts nothing, as one line: its pattern is longer than
    // the prompt takes (a pattern is played as given or not at all, never
    // cut). Empty for a link that starts, or for no link.
    std::string refusal = {};
    // What the animation shows, as the keys that bring it there from its
    // start, typed one a frame from the first: speed=1..4 (pictures a
    // step; delay=0..100 ms more a frame, in tens), zoom=-9..45 (tenths
    // wider than the start), style=dots, line=off, sound=off, hide=DIGITS
    // (the balls hidden). A value out of its range leaves that one as it starts.
    std::vector<std::uint8_t> keys = {};
};

// `hash` is the address's fragment with its "#", `query` its query with "?"
// (either may be empty). The query's pattern wins over the fragment. Text is
// percent-decoded UTF-8; '+' stays '+', a throw of the pattern language;
// characters without a CP437 byte are dropped. A name given twice is read
// the first time only. A pattern of more characters
// than the prompt takes gives no start, and the refusal says so.
StartLink ParseStartLink(std::string_view hash, std::string_view query);

// The answers a link gives: none without a pattern; with one, the display
// starts as soon as its dialogs are answered.
ScriptedLines StartLines(const StartLink& link);

}  // namespace kivo
