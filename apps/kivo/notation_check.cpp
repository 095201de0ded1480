/*
 * Checks one pattern in the jugglers' notation and appends a plain-text report, returning the code
 * that matches the verdict. Refusals end the report early, an invalid pattern gets its period and
 * the reason, and a valid one goes on to balls, starting hands and states.
 */
#include "apps/kivo/notation_check.hpp"

#include <algorithm>

#include "apps/kivo/check_command.hpp"
#include "pattern/analysis.hpp"
#include "pattern/dialog_steps.hpp"
#include "siteswap/jugglers_notation.hpp"
#include "platform/utf8.hpp"

namespace kivo {

namespace {

void Line(std::string& out, std::string_view text) {
    out += text;
    out += '\n';
}

}  // namespace

int RunNotationCheck(std::string_view pattern, std::string& out) {
    // Characters are counted, not bytes, and exactly kLongestLine of them still pass. The leading
    // "kivo: " matters: main sends a refused report that starts with it to standard error, any
    // other to standard output.
    if (Utf8Characters(pattern) > kLongestLine) {
        Line(out, "kivo: --check: PATTERN has " + std::to_string(Utf8Characters(pattern)) + " characters, more than the " +
                      std::to_string(kLongestLine) + " the prompt takes");
        return kCheckRefused;
    }
    // the notation is ASCII: any other byte is refused by the reader as it stands
    const NotationReading reading = ReadNotation(pattern);
    if (reading.verdict == NotationVerdict::Unreadable || reading.verdict == NotationVerdict::NoThrow ||
        reading.verdict == NotationVerdict::TooManyBalls) {
        Line(out, reading.message);
        return kCheckRefused;
    }
    Line(out, "Pattern : " + reading.shown);
    // An invalid pattern was still read, so its period can be told, but no ball count is given.
    if (reading.verdict == NotationVerdict::Invalid) {
        Line(out, "Beats in one period : " + std::to_string(reading.pattern.period));
        Line(out, reading.message);
        return kCheckInvalid;
    }
    Line(out, std::string(kBallCountQuestion) + " : " + std::to_string(reading.ballCount));
    const std::vector<int> start = StartingBalls(reading.pattern);
    for (std::size_t hand = 0; hand < start.size(); ++hand)
        Line(out, HandLabel(static_cast<int>(hand), reading.pattern.jugglers) + " : " + std::to_string(start[hand]));
    Line(out, "Beats in one period : " + std::to_string(reading.pattern.period));
    Line(out, "Valid: at every beat each hand catches as many balls as it throws.");
    AppendStateLines(out, reading.pattern, TransitionHeight(Notation::Standard, reading.pattern, reading.pattern));
    return kCheckValid;
}

}  // namespace kivo
