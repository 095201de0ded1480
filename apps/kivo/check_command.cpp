/*
 * Turns one pattern into a plain-text report and an exit code. RunCheck first has
 * ReadCheckedPattern take the text as the prompt would, or refuse it with a reason; CheckSiteswap
 * then judges the typed form, and the report grows line by line: the counts, the modifiers'
 * assumptions, the verdict. A valid pattern goes on to AppendStateLines, which places its first
 * state beside the ground state and searches the shortest ways between the two. MostPerLane bounds
 * that search by balls a hand, while TransitionHeight works out a bound on the throws for callers
 * that hold two patterns. No state is kept between calls.
 */
#include "apps/kivo/check_command.hpp"

#include "apps/kivo/scripted_answers.hpp"
#include "frontend/menu.hpp"
#include "pattern/dialog_steps.hpp"
#include "platform/cp437.hpp"
#include "platform/utf8.hpp"
#include "pattern/siteswap_check.hpp"
#include "siteswap/pattern_states.hpp"

#include <algorithm>

namespace kivo {

namespace {

void Line(std::string& out, std::string_view text) {
    out += text;
    out += '\n';
}

std::string Number(int value) { return std::to_string(value); }

}  // namespace

// In the own language the answer is fixed and the patterns are not looked at; otherwise the bound
// starts at the higher of the two patterns' highest throws, is raised where needed and is capped
// last.
int TransitionHeight(Notation notation, const JugglingPattern& a, const JugglingPattern& b) {
    switch (notation) {
        case Notation::Own: return kHighestDigitThrow;
        case Notation::Standard: break;
    }
    int highest = std::max(a.maxWeight, b.maxWeight);
    const int lanes = StateLanes(a);
    // Rounds the balls a lane up to whole slots, then turns slots into beats: 5 balls in 2 lanes
    // need (5 + 1) / 2 = 3 slots, which is 6 beats when a slot is 2 beats. A lane count of 0 is
    // divided by as 1.
    const int ground = (BallCount(a) + lanes - 1) / std::max(lanes, 1) * SlotBeats(a);
    highest = std::max(highest, ground);
    if (a.jugglers == 1 && MostPerLane(a) == 1 && MostPerLane(b) == 1) highest = std::max(highest, kHighestDigitThrow);
    // The cap wins over the raises above, so that a throw in the transition can still be written
    // as one character.
    return std::min(highest, kHighestLetterThrow);
}

int MostPerLane(const JugglingPattern& pattern) {
    // Starts at 1, so a pattern that throws nothing still allows one ball a hand.
    int most = 1;
    for (const Step& step : PeriodSteps(pattern)) {
        for (int lane = 0; lane < StateLanes(pattern); ++lane) {
            // Counts within one step and one lane, leaving out tosses of weight 0, which move no
            // ball: tosses of 4, 3 and 0 from the same lane count as 2.
            const auto count = std::count_if(step.tosses.begin(), step.tosses.end(), [&](const Toss& toss) {
                return toss.fromLane == lane && toss.weight > 0;
            });
            most = std::max(most, static_cast<int>(count));
        }
    }
    return most;
}

// The state lines of a valid pattern: where its first throw is made from,
// whether that is the ground state, and whether its walk is prime.
void AppendStateLines(std::string& out, const JugglingPattern& pattern, int highestThrow) {
    const int balls = BallCount(pattern);
    const int lanes = StateLanes(pattern);
    const bool pairs = pattern.timing == Timing::Pairs;
    const PatternState ground = GroundStateOf(pattern);
    const PatternState first = StateBeforeFirst(pattern);
    const std::string groundText = StateText(ground);
    const std::string ballsText = Number(balls) + (balls == 1 ? " ball" : " balls");
    Line(out, "State : " + StateText(first));
    if (first == ground) {
        const std::string whose = pattern.jugglers > 1 ? ", that of " + ballsText + " between " +
                                                             Number(pattern.jugglers) + " jugglers."
                                  : pairs ? ", that of " + ballsText + " thrown in pairs."
                                          : ", the cascade's of " + ballsText + ".";
        Line(out, "Ground state: it starts from the ground state " + groundText + whose);
    } else {
        if (IsGroundPattern(pattern)) {
            Line(out, "Excited state: it does not start from the ground state " + groundText + "; its rotation " +
                          StepsText(RotatedSteps(PeriodSteps(pattern), ShownRotation(pattern)), lanes, pattern.jugglers) + " does.");
        } else {
            Line(out, "Excited state: no rotation of it starts from the ground state " + groundText + ".");
        }
        // the states of b balls within the highest throw are all reached from
        // each other by throws that high; a search too large finds none
        const int most = MostPerLane(pattern);
        // An empty result has two meanings, no way within the height or a search broken off; the
        // flags, one for each direction, tell the report which to print.
        bool intoGaveUp = false, backGaveUp = false;
        const auto into = ShortestTransition(ground, first, SlotBeats(pattern), highestThrow, most, &intoGaveUp);
        const auto back = ShortestTransition(first, ground, SlotBeats(pattern), highestThrow, most, &backGaveUp);
        const auto text = [&](const std::optional<std::vector<Step>>& steps, bool gaveUp) {
            if (steps) return StepsText(*steps, lanes, pattern.jugglers);
            return gaveUp ? std::string(kSearchGaveUp)
                          : std::string("not found within throws to ") + WeightCharacter(highestThrow);
        };
        Line(out, "From the ground state into it : " + text(into, intoGaveUp));
        Line(out, "From it back to the ground state : " + text(back, backGaveUp));
    }
    if (const std::optional<RepeatedState> repeat = FirstRepeatedState(pattern)) {
        // Steps are counted from 0 but printed from 1: repeats before steps 0 and 2 read as
        // "before throws 1 and 3".
        Line(out, "Not prime: it passes the state " + StateText(repeat->state) + " twice, before " +
                      (pairs ? "pairs " : "throws ") + Number(static_cast<int>(repeat->firstStep) + 1) + " and " +
                      Number(static_cast<int>(repeat->secondStep) + 1) + ".");
    } else {
        Line(out, "Prime: it passes no state twice.");
    }
}

std::optional<Cp437Text> ReadCheckedPattern(std::string_view pattern, std::string_view command, std::string& why,
                                            std::string_view which) {
    // the check judges the pattern given, not what is left of it: a pattern
    // longer than the prompt's line, or with characters that typing leaves
    // out (control codes, characters without a CP437 byte), is refused
    const std::size_t given = Utf8Characters(pattern);
    // The length is judged on the characters as given, before typing can shorten them. `why` is
    // written on a refusal and left as it was on success.
    if (given > kLongestLine) {
        why = "kivo: " + std::string(command) + ": " + std::string(which) + " has " + std::to_string(given) +
              " characters, more than the " + std::to_string(kLongestLine) + " the prompt takes";
        return std::nullopt;
    }
    const Cp437Text typed = UpperPattern(TypedLine(pattern));
    if (typed.size() != given) {
        why = kInvalidCharacter;
        return std::nullopt;
    }
    const ScanRejection rejection = ScanPattern(typed).rejection;
    if (rejection != ScanRejection::None) {
        why = rejection == ScanRejection::InvalidCharacter ? kInvalidCharacter : kNoThrow;
        return std::nullopt;
    }
    return typed;
}

// A refusal puts its reason into the report itself, as the sole line, so the caller has one text
// to print whatever the exit code.
int RunCheck(std::string_view pattern, std::string& out) {
    std::string why;
    const std::optional<Cp437Text> read = ReadCheckedPattern(pattern, "--check", why);
    if (!read) {
        Line(out, why);
        return kCheckRefused;
    }
    const Cp437Text& typed = *read;
    const SiteswapCheck check = CheckSiteswap(typed);
    Line(out, "Pattern : " + Cp437ToUtf8(typed));
    Line(out, "Number of balls : " + Number(check.ballCount));
    Line(out, "Balls in left hand : " + Number(check.split.leftBalls));
    Line(out, std::string(kRightHandLabel) + " : " + Number(check.split.rightBalls));
    if (check.warning) Line(out, kWarning);
    Line(out, "Beats in one period : " + Number(check.beats));

    // Four modifiers share one sentence, and this flag keeps it to one line: with both ! and M
    // present it is printed for the first of them. The other modifiers have no flag and print
    // their line for each entry met.
    bool flies = false;
    for (const char modifier : check.modifiers) {
        switch (modifier) {
            case '!': case 'M': case 'O': case 'T':
                if (!flies) Line(out, "Assumed: !, M, O and T change where a ball flies, not when it lands.");
                flies = true;
                break;
            case 'S':
                Line(out, "Assumed: S changes which hand throws, not when; which hand catches is not judged.");
                break;
            case '.':
                Line(out, "Assumed: . is a beat without a throw, as 0 is.");
                break;
            case '+':
                Line(out, "Cannot judge: + moves the next throw into the same beat.");
                break;
            default:
                break;
        }
    }
    switch (check.verdict) {
        case SiteswapVerdict::Valid:
            Line(out, "Valid: the throws of one period land in distinct beats.");
            // The pattern is read again, as a JugglingPattern, because the state lines work on
            // steps and not on the check's counts; if that reading yields nothing, an empty
            // pattern stands in.
            AppendStateLines(out, ReadPlainSiteswap(typed).value_or(JugglingPattern{}), kHighestDigitThrow);
            return kCheckValid;
        case SiteswapVerdict::CannotJudge:
            Line(out, "Not judged: whether the throws land in distinct beats is not known.");
            return kCheckValid;
        case SiteswapVerdict::Invalid:
            break;
    }
    // Just the Invalid verdict reaches this line, and the clash is read without a test:
    // CheckSiteswap has to fill it in whenever it gives that verdict. In 543, for example, the
    // first two throws come down together, since 0 + 5 = 1 + 4.
    const BeatClash& clash = *check.clash;
    if (clash.emptyBeat) {
        Line(out, "Not valid: the throw at beat " + Number(clash.firstBeat) + " lands at beat " +
                      Number(clash.landingBeat) + ", a beat without a throw.");
    } else {
        Line(out, "Not valid: throws at beats " + Number(clash.firstBeat) + " and " + Number(clash.secondBeat) +
                      " both land at beat " + Number(clash.landingBeat) + ".");
    }
    return kCheckInvalid;
}

}  // namespace kivo
