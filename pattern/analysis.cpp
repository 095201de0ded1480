/*
 * Turns a typed pattern into the starting state of the animation. The pattern is scanned for its
 * throws, the average digit gives a ball count, and that count is divided over the two hands.
 * PrepareOwnPattern runs these steps in order and stores each proposal in the shared SimState
 * before the dialog that offers it as the current value. The scan and the proposal touch no
 * program state, so the siteswap check can use them without asking anything.
 */
#include "pattern/analysis.hpp"

#include "pattern/dialog_steps.hpp"
#include "pattern/notation_dialog.hpp"
#include "sim/pattern_language.hpp"
#include "sim/tables.hpp"
#include "platform/helpers.hpp"

namespace kivo {

namespace {

// A dialog answer. The end of the input ends the question's line and the
// program, as an empty pattern would.
Cp437Text ReadAnswer(Platform& platform, Question question) {
    std::optional<Cp437Text> line = platform.ReadLineFor(question);
    // No line at all means the input has ended; an empty line is a real answer and is returned as
    // such.
    if (!line) {
        platform.WriteLineEnd();
        throw InputEndedInDialog{{0}};
    }
    return *line;
}

void Reject(Platform& platform, ScanRejection reason) {
    ShowRefusal(platform, reason == ScanRejection::InvalidCharacter ? kInvalidCharacter : kNoThrow);
}

// One numeric prompt, answered on its own line: the question with the current
// value, then the answer. An answer that is no number is refused and the
// question asked again; an empty line keeps the current value (empty result).
std::optional<std::int32_t> AskNumber(Platform& platform, Question asked, std::string_view question,
                                      std::int32_t current) {
    for (;;) {
        platform.WriteText(question);
        platform.WriteText(" (");
        WriteNumber(platform, current);
        platform.WriteText(") : ");
        const Cp437Text answer = ReadAnswer(platform, asked);
        if (answer.empty()) return std::nullopt;
        const ParsedInteger number = ParseInteger(answer);
        // An errorPos of 0 marks a number that was read whole. Its range is left to the callers,
        // so a negative number can get through here.
        if (number.errorPos == 0) return number.value;
        WriteLine(platform, kNotANumber);
    }
}

void BallCountDialog(Platform& platform, SimState& sim) {
    for (;;) {
        const std::optional<std::int32_t> number = AskNumber(platform, Question::BallCount, kBallCountQuestion, sim.ballCount);
        if (!number) return;
        // The range is checked before the cast to eight bits, which would store 300 as 44.
        if (*number >= 0 && *number <= kBallTableSize) {
            sim.ballCount = static_cast<std::uint8_t>(*number);
            return;
        }
        WriteLine(platform, kBallCountRange);
    }
}

void LeftHandDialog(Platform& platform, SimState& sim) {
    for (;;) {
        const std::optional<std::int32_t> number = AskNumber(platform, Question::LeftHand, kLeftHandQuestion, sim.leftBalls);
        if (!number) return;
        // With the left hand held to the ball count, the right hand's remainder cannot be
        // negative: 5 balls with 2 on the left leave 3.
        if (*number >= 0 && *number <= sim.ballCount) {
            sim.leftBalls = static_cast<std::int16_t>(*number);
            sim.rightBalls = static_cast<std::int16_t>(sim.ballCount - *number);
            return;
        }
        WriteLine(platform, kLeftTooMany);
    }
}

}  // namespace

// Walks the pattern once, giving the throws to alternate hands from the left. The summary is
// complete only when the rejection is None, since a bad character returns at once with partial
// counts.
ScanResult ScanPattern(std::string_view pattern) {
    ScanResult result;
    PatternSummary& s = result.summary;
    int side = 0;
    for (char ch : pattern) {
        if (IsThrowDigit(ch)) {
            const int d = ch - '0';
            // A 0 uses up the hand's turn and counts as a beat but gives the hand no share, so
            // "40" has one left throw and no right one.
            if (d != 0) {
                if (side == 0) ++s.leftThrows;
                else ++s.rightThrows;
            }
            side = 1 - side;
            ++s.throwCount;
            if (ThrowHeightTable[static_cast<std::size_t>(d)] > s.maxHeight)
                s.maxHeight = ThrowHeightTable[static_cast<std::size_t>(d)];
            s.throwSum = static_cast<std::int16_t>(s.throwSum + d);
        } else {
            // An S passes the turn without adding a beat: in "4S4" both throws go to the left
            // hand.
            if (ch == 'S') side = 1 - side;
            if (ch == kEmptyBeat) {
                side = 1 - side;
                ++s.skipCount;
            }
            if (!IsPatternCharacter(ch)) {
                result.rejection = ScanRejection::InvalidCharacter;
                return result;
            }
        }
    }
    // Refusing a pattern without digits here also keeps AverageThrow from dividing by zero.
    if (s.throwCount == 0) {
        result.rejection = ScanRejection::NoThrow;
        return result;
    }
    // with an odd number of beats each hand throws every digit in turn
    if ((s.throwCount + s.skipCount) % 2 == 1) {
        // Over two periods each hand makes all the throws: "441" counts 2 left and 1 right in one
        // period, so both become 3. The sum is taken before either count is overwritten.
        const auto both = static_cast<std::int16_t>(s.leftThrows + s.rightThrows);
        s.leftThrows = both;
        s.rightThrows = both;
    }
    return result;
}

HandSplit SplitBalls(std::uint8_t ballCount, std::int16_t leftThrows, std::int16_t rightThrows) {
    // a pattern of zeros has no shares: split as if they were equal
    if (leftThrows + rightThrows == 0) {
        leftThrows = 1;
        rightThrows = 1;
    }
    // Each share is rounded on its own, so the two may not add up to the count. For "531", 3 balls
    // at 3 throws each give 1.5 and 1.5, rounded to 2 and 2.
    const double t = static_cast<double>(leftThrows + rightThrows);
    HandSplit split;
    split.leftBalls = static_cast<std::int16_t>(RoundHalfAway(ballCount * (leftThrows / t)));
    split.rightBalls = static_cast<std::int16_t>(RoundHalfAway(ballCount * (rightThrows / t)));
    while (split.leftBalls + split.rightBalls < ballCount) {
        if (split.leftBalls < split.rightBalls) ++split.leftBalls;
        else ++split.rightBalls;
    }
    // A surplus ball is taken from the fuller hand, and from the right on a tie: 2 and 2 for 3
    // balls become 2 and 1.
    while (split.leftBalls + split.rightBalls > ballCount) {
        if (split.leftBalls > split.rightBalls) --split.leftBalls;
        else --split.rightBalls;
    }
    return split;
}

BallProposal ProposeBalls(const PatternSummary& summary, std::optional<std::uint8_t> ballCount) {
    const double average = AverageThrow(summary);
    BallProposal proposal;
    proposal.ballCount = ballCount ? *ballCount : static_cast<std::uint8_t>(RoundHalfAway(average));
    proposal.split = SplitBalls(proposal.ballCount, summary.leftThrows, summary.rightThrows);
    // The exact comparison holds only when the digit sum is a whole multiple of the throws. "441"
    // averages 3 and passes with 3 balls, while "54" averages 4.5 and warns for any count.
    proposal.warning = static_cast<double>(proposal.ballCount) != average;
    return proposal;
}

double ComputeVScale(double maxHeight) {
    const double vScale = maxHeight * maxHeight * 3 / 200;
    // The floor keeps low patterns from a scale near zero: a height of 2 gives 0.06 and becomes
    // 0.2, a height of 3 gives 0.135 and stays.
    return vScale < 0.1 ? 0.2 : vScale;
}

bool PreparePattern(Program& program) {
    switch (program.notation) {
        case Notation::Own: return PrepareOwnPattern(program);
        case Notation::Standard: return PrepareNotationPattern(program);
    }
    return false;
}

bool PrepareOwnPattern(Program& program) {
    Platform& platform = program.platform;
    SimState& sim = program.sim;
    ResetAnimationLook(sim);

    const ScanResult scan = ScanPattern(program.pattern);
    if (scan.rejection != ScanRejection::None) {
        Reject(platform, scan.rejection);
        return false;
    }
    const PatternSummary& summary = scan.summary;
    sim.ballCount = ProposeBalls(summary).ballCount;

    BallCountDialog(platform, sim);
    // The split and the warning are worked out again because the answer may differ from the
    // proposed count. Both hands are set before the next dialog, as an empty answer there leaves
    // them alone.
    const BallProposal proposal = ProposeBalls(summary, sim.ballCount);
    sim.leftBalls = proposal.split.leftBalls;
    sim.rightBalls = proposal.split.rightBalls;
    LeftHandDialog(platform, sim);
    ShowValue(platform, kRightHandLabel, sim.rightBalls);

    sim.vScale = ComputeVScale(summary.maxHeight);

    // the warning is the ball count's: the left-hand dialog does not change it
    const bool warned = proposal.warning;
    if (warned) {
        platform.WriteLineEnd();
        WriteLine(platform, kWarning);
    }

    WaitDisplayKey(platform, sim, warned ? Question::DisplayKeyAfterWarning : Question::DisplayKey);
    return true;
}

}  // namespace kivo
