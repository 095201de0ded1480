/*
 * Finds the throws that lead from one siteswap to another and back, and joins both patterns with
 * them into one that repeats. Each argument is read and judged on its own, then the ball counts
 * are compared, and only then are the landing states searched for the two ways. Text is appended
 * to the caller's strings and nothing is printed here.
 */
#include "apps/kivo/transition_command.hpp"

#include <optional>
#include <vector>

#include "apps/kivo/check_command.hpp"
#include "platform/platform.hpp"
#include "platform/cp437.hpp"
#include "pattern/siteswap_check.hpp"
#include "pattern/siteswap_states.hpp"

namespace kivo {

namespace {

struct ReadPattern {
    std::string written;  // as typed, for the messages
    std::vector<int> throws;
};

// FROM or TO as --check reads it; nothing, with the line in `err`, where it
// is refused or cannot be judged or is no siteswap.
std::optional<ReadPattern> Read(std::string_view given, std::string_view which, std::string& err) {
    std::string why;
    // The line is kept in CP437 for the checks and turned back to UTF-8 for the messages, which so
    // show what was read rather than the raw argument.
    const std::optional<Cp437Text> typed = ReadCheckedPattern(given, "--transition", why);
    const std::string prefix = "kivo: --transition: " + std::string(which) + " ";
    if (!typed) {
        // A reason that already begins with "kivo: " is a full message and is passed on as it is;
        // a bare reason gets the option, FROM or TO, and the argument in front.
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
    return ReadPattern{written, PlainThrows(*typed).value_or(std::vector<int>{})};
}

// An empty way means the patterns follow each other directly, and the report says "none" instead
// of leaving a blank.
std::string Throws(const std::vector<int>& throws) { return throws.empty() ? "none" : ThrowText(throws); }

}  // namespace

int RunTransition(std::string_view from, std::string_view to, bool joinedOnly, std::string& out, std::string& err) {
    const std::optional<ReadPattern> a = Read(from, "FROM", err);
    // TO is read only once FROM has passed, so one call reports at most one bad argument.
    const std::optional<ReadPattern> b = a ? Read(to, "TO", err) : std::nullopt;
    if (!a || !b) return kTransitionRefused;
    const int balls = SiteswapBalls(a->throws);
    if (SiteswapBalls(b->throws) != balls) {
        err += "kivo: --transition: " + a->written + " has " + std::to_string(balls) + " balls and " + b->written +
               " " + std::to_string(SiteswapBalls(b->throws)) + ": a transition keeps the number of balls\n";
        return kTransitionRefused;
    }
    const LandingState start = StateBeforeFirstThrow(a->throws);
    const LandingState end = StateBeforeFirstThrow(b->throws);
    // both states hold the same balls within 9 beats: throws to 9 always join them
    const std::vector<int> there = ShortestTransition(start, end).value_or(std::vector<int>{});
    const std::vector<int> back = ShortestTransition(end, start).value_or(std::vector<int>{});

    std::vector<int> joined;
    // Each pattern is juggled twice so that it can be seen before the change. The way back comes
    // last because the joined pattern repeats and must end in the state it began in. With no
    // throws needed either way, 3 and 531 give 3, 3, 531, 531: 33531531, 8 throws.
    for (const std::vector<int>* part : {&a->throws, &a->throws, &there, &b->throws, &b->throws, &back}) {
        joined.insert(joined.end(), part->begin(), part->end());
    }
    const std::string fromText = ThrowText(a->throws);
    const std::string toText = ThrowText(b->throws);
    std::string report = "From " + fromText + " to " + toText + " : " + Throws(there) + "\n" + "From " + toText +
                         " to " + fromText + " : " + Throws(back) + "\n";
    // The number of throws stands for the length of the line, one digit a throw: a pattern of
    // exactly kLongestLine throws still fits.
    if (joined.size() > kLongestLine) {
        const std::string tooLong = "the joined pattern has " + std::to_string(joined.size()) +
                                    " throws, more than the " + std::to_string(kLongestLine) +
                                    " the prompt takes: juggle " + fromText + ", the throws to " + toText + ", " +
                                    toText + " and the throws back in turn";
        // A caller that wants only the joined pattern gets nothing on `out` and a failure code,
        // with the two ways on `err`. The full report is still useful without it, so that case
        // counts as done.
        if (joinedOnly) {
            err += "kivo: --transition: " + tooLong + "\n" + report;
            return kTransitionTooLong;
        }
        out += report + "Joined : none, " + tooLong + "\n";
        return kTransitionDone;
    }
    if (joinedOnly) {
        out += ThrowText(joined) + "\n";
        return kTransitionDone;
    }
    out += report + "Joined : " + ThrowText(joined) + "\n";
    return kTransitionDone;
}

}  // namespace kivo
