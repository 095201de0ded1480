/*
 * Finds the shortest ways between two patterns in both directions and joins them into one pattern
 * that can be repeated. Both arguments are first read into the same form, whichever notation they
 * came in, then compared for kind and ball count, since the search needs states that can be
 * joined. The search runs between the states before each pattern's first throw. Its steps are
 * written out as a report, or as the joined pattern alone, and refusals go to the error text.
 */
#include "apps/kivo/transition_command.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "apps/kivo/check_command.hpp"
#include "pattern/siteswap_check.hpp"
#include "platform/cp437.hpp"
#include "platform/platform.hpp"
#include "platform/utf8.hpp"
#include "siteswap/jugglers_notation.hpp"
#include "siteswap/pattern_states.hpp"

namespace kivo {

namespace {

// The text is for messages and reports; the pattern is what the search and the state functions
// work on.
struct ReadPattern {
    std::string written;  // as typed, for the messages
    JugglingPattern pattern;
};

// Only 1 takes the singular: "1 ball", but "0 balls" and "3 balls".
std::string BallsText(int count) { return std::to_string(count) + (count == 1 ? " ball" : " balls"); }

// FROM or TO as --check reads it in the program's own language; nothing, with
// the line in `err`, where it is refused or cannot be judged or is no siteswap.
std::optional<ReadPattern> ReadOwn(std::string_view given, std::string_view which, std::string& err) {
    std::string why;
    const std::optional<Cp437Text> typed = ReadCheckedPattern(given, "--transition", why, which);
    const std::string prefix = "kivo: --transition: " + std::string(which) + " ";
    if (!typed) {
        // A reason that already starts with "kivo: " is a whole diagnostic and only needs its line
        // end. Any other gets the command, FROM or TO, and the argument quoted as given.
        err += why.rfind("kivo: ", 0) == 0 ? why + "\n" : prefix + "'" + std::string(given) + "': " + why + "\n";
        return std::nullopt;
    }
    const std::string written = Cp437ToUtf8(*typed);
    const SiteswapCheck check = CheckSiteswap(*typed);
    if (check.verdict == SiteswapVerdict::CannotJudge) {
        err += prefix + written + " has +, which moves a throw into another's beat: its states are not known\n";
        return std::nullopt;
    }
    if (check.verdict == SiteswapVerdict::Invalid) {
        err += prefix + written + " is not a valid siteswap (kivo --check " + written + " says where)\n";
        return std::nullopt;
    }
    return ReadPattern{written, ReadPlainSiteswap(*typed).value_or(JugglingPattern{})};
}

// FROM or TO in the jugglers' notation.
std::optional<ReadPattern> ReadStandard(std::string_view given, std::string_view which, std::string& err) {
    const std::string prefix = "kivo: --transition: " + std::string(which) + " ";
    // A character of several UTF-8 bytes counts once, as it does for --check.
    const std::size_t characters = Utf8Characters(given);
    if (characters > kLongestLine) {
        err += prefix + "has " + std::to_string(characters) + " characters, more than the " +
               std::to_string(kLongestLine) + " the prompt takes\n";
        return std::nullopt;
    }
    const NotationReading reading = ReadNotation(given);
    if (reading.verdict == NotationVerdict::Invalid) {
        err += prefix + reading.shown + " is not valid (kivo --notation standard --check '" + reading.shown +
               "' says where)\n";
        return std::nullopt;
    }
    // Invalid was dealt with above, where the pattern could be shown as read; the other refusals
    // quote the argument as given.
    if (reading.verdict != NotationVerdict::Valid) {
        std::string message = reading.message;
        // The reader's message may run over several lines; joined by spaces it stays one
        // diagnostic line.
        std::replace(message.begin(), message.end(), '\n', ' ');
        err += prefix + "'" + std::string(given) + "': " + message + "\n";
        return std::nullopt;
    }
    return ReadPattern{reading.shown, reading.pattern};
}

// The words follow a pattern's name in the mismatch message. Two jugglers throwing pairs give "is
// thrown in pairs by 2 jugglers"; a single juggler is not mentioned.
std::string KindText(const JugglingPattern& pattern) {
    const std::string by = pattern.jugglers > 1 ? " by " + std::to_string(pattern.jugglers) + " jugglers" : "";
    return pattern.timing == Timing::Pairs ? "is thrown in pairs" + by : "throws one hand after the other" + by;
}


}  // namespace

int RunTransition(std::string_view from, std::string_view to, bool joinedOnly, std::string& out, std::string& err,
                  Notation notation) {
    // Both readers return the same type, so the steps after this depend on the notation only for
    // the height limit and the wording.
    const auto read = [&](std::string_view given, std::string_view which) {
        switch (notation) {
            case Notation::Own: return ReadOwn(given, which, err);
            case Notation::Standard: return ReadStandard(given, which, err);
        }
        return std::optional<ReadPattern>{};
    };
    const std::optional<ReadPattern> a = read(from, "FROM");
    // TO is read only once FROM was accepted, so one run reports one refusal.
    const std::optional<ReadPattern> b = a ? read(to, "TO") : std::nullopt;
    if (!a || !b) return kTransitionRefused;
    // This must come before the search: lanes, slot beats and the number of jugglers are taken
    // from FROM alone below and used for both patterns.
    if (a->pattern.timing != b->pattern.timing || a->pattern.jugglers != b->pattern.jugglers) {
        err += "kivo: --transition: " + a->written + " " + KindText(a->pattern) + " and " + b->written + " " +
               KindText(b->pattern) + ": a transition joins patterns of one kind\n";
        return kTransitionRefused;
    }
    const int balls = BallCount(a->pattern);
    if (BallCount(b->pattern) != balls) {
        err += "kivo: --transition: " + a->written + " has " + BallsText(balls) + " and " + b->written + " has " +
               BallsText(BallCount(b->pattern)) + ": a transition keeps the number of balls\n";
        return kTransitionRefused;
    }
    const int lanes = StateLanes(a->pattern);
    const int slotBeats = SlotBeats(a->pattern);
    const int highest = TransitionHeight(notation, a->pattern, b->pattern);
    // The larger of the two patterns' limits, so that the search is not held to the smaller one.
    const int most = std::max(MostPerLane(a->pattern), MostPerLane(b->pattern));
    const PatternState start = StateBeforeFirst(a->pattern);
    const PatternState end = StateBeforeFirst(b->pattern);
    // both states hold the same balls within the highest throw: throws that
    // high join them (a search too large for the memory finds none)
    bool thereGaveUp = false, backGaveUp = false;
    const std::optional<std::vector<Step>> there = ShortestTransition(start, end, slotBeats, highest, most, &thereGaveUp);
    // Without a way there, the way back is not searched and backGaveUp stays false.
    const std::optional<std::vector<Step>> back =
        there ? ShortestTransition(end, start, slotBeats, highest, most, &backGaveUp) : std::nullopt;
    // One missing way is enough to refuse, since the joined pattern needs both. The flags tell a
    // search that gave up from one that found nothing within the height.
    if (!there || !back) {
        err += "kivo: --transition: no transition found between " + a->written + " and " + b->written +
               ((thereGaveUp || backGaveUp) ? std::string(": too many ways to search through")
                                            : std::string(" within throws to ") + WeightCharacter(highest)) +
               "\n";
        return kTransitionRefused;
    }

    const std::vector<Step> fromSteps = PeriodSteps(a->pattern);
    const std::vector<Step> toSteps = PeriodSteps(b->pattern);
    std::vector<Step> joined;
    // Each pattern goes in twice, followed by the way to the other, so the end leads back into the
    // start. With 3 steps in FROM, 1 in TO and ways of 1 step each, that makes 3+3+1+1+1+1 = 10
    // steps.
    for (const std::vector<Step>* part : {&fromSteps, &fromSteps, &*there, &toSteps, &toSteps, &*back}) {
        joined.insert(joined.end(), part->begin(), part->end());
    }
    // the own language's patterns as their throws (without the modifiers) and
    // its joined pattern counted in throws; the jugglers' notation's as
    // written and counted in the characters written
    std::string fromText = a->written, toText = b->written;
    const std::string joinedText = StepsText(joined, lanes, a->pattern.jugglers);
    // The size starts as the length of the text; the program's own language replaces it with the
    // number of steps, so 10 steps count as 10 throws however many characters they take.
    std::size_t size = joinedText.size();
    std::string counted = " characters";
    switch (notation) {
        case Notation::Own:
            fromText = PeriodText(a->pattern);
            toText = PeriodText(b->pattern);
            size = joined.size();
            counted = " throws";
            break;
        case Notation::Standard:
            break;
    }
    // where no throws are needed, say why: the two start from one state
    const std::string same = start == GroundStateOf(a->pattern) ? "the ground state " + StateText(start)
                                                                 : "the state " + StateText(start);
    // An empty way means that both patterns start from one state, so the text made from the start
    // state serves either direction.
    const auto way = [&](const std::vector<Step>& steps) {
        return steps.empty() ? "none needed, both start from " + same : StepsText(steps, lanes, a->pattern.jugglers);
    };
    std::string report = "From " + fromText + " to " + toText + " : " + way(*there) + "\n" + "From " + toText +
                         " to " + fromText + " : " + way(*back) + "\n";
    // A joined pattern of exactly kLongestLine still fits.
    if (size > kLongestLine) {
        // With no throws needed between them, the advice names just the two patterns.
        const std::string turn = there->empty() ? "juggle " + fromText + " and " + toText + " in turn"
                                                : "juggle " + fromText + ", the throws to " + toText + ", " + toText +
                                                      " and the throws back in turn";
        const std::string tooLong = "the joined pattern has " + std::to_string(size) + counted + ", more than the " +
                                    std::to_string(kLongestLine) + " the prompt takes: " + turn;
        // When only the joined pattern was asked for, its absence is a failure: `out` stays
        // untouched, and the two ways go to `err` after the reason. In the full report the ways
        // are an answer in themselves, so the same case ends as done.
        if (joinedOnly) {
            err += "kivo: --transition: " + tooLong + "\n" + report;
            return kTransitionTooLong;
        }
        out += report + "Joined : none, " + tooLong + "\n";
        return kTransitionDone;
    }
    if (joinedOnly) {
        out += joinedText + "\n";
        return kTransitionDone;
    }
    out += report + "Joined : " + joinedText + "\n";
    return kTransitionDone;
}

}  // namespace kivo
