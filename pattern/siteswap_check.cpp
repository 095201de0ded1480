#include "pattern/siteswap_check.hpp"

#include <algorithm>

#include "sim/pattern_language.hpp"

namespace kivo {

namespace {

// The first beat at which two throws come down together, with the two
// earliest throws that do. The pattern repeats from beat 1; an empty beat
// ("0" or ".") counts as a throw that lands in its own beat, so a ball coming
// down into it clashes too. A clash, if there is one, shows before beat
// 2 x period + 10: two throws of one period whose landings fall on the same
// beat of the period meet at the later landing, at most period + 9.
std::optional<BeatClash> FirstClash(const std::vector<int>& throws) {
    const int period = static_cast<int>(throws.size());
    const int lastBeat = 2 * period + 10;
    const auto throwAt = [&](int beat) { return throws[static_cast<std::size_t>((beat - 1) % period)]; };
    for (int landing = 1; landing <= lastBeat; ++landing) {
        int first = 0;
        for (int beat = std::max(1, landing - 9); beat <= landing; ++beat) {
            if (beat + throwAt(beat) != landing) continue;
            if (first == 0) {
                first = beat;
                continue;
            }
            if (throwAt(first) == 0) return BeatClash{beat, landing, landing, true};
            if (throwAt(beat) == 0) return BeatClash{first, landing, landing, true};
            return BeatClash{first, beat, landing, false};
        }
    }
    return std::nullopt;
}

}  // namespace

SiteswapCheck CheckSiteswap(std::string_view pattern) {
    SiteswapCheck check;
    const ScanResult scan = ScanPattern(pattern);
    check.rejection = scan.rejection;
    if (scan.rejection != ScanRejection::None) return check;

    const BallProposal proposal = ProposeBalls(scan.summary);
    check.ballCount = proposal.ballCount;
    check.split = proposal.split;
    check.warning = proposal.warning;

    std::vector<int> throws;
    for (char ch : pattern) {
        if (IsThrowDigit(ch)) throws.push_back(ch - '0');
        else if (ch == kEmptyBeat) throws.push_back(0);
    }
    check.beats = static_cast<int>(throws.size());
    for (char modifier : {'!', 'M', 'O', 'T', 'S', '.', '+'}) {
        if (pattern.find(modifier) != std::string_view::npos) check.modifiers.push_back(modifier);
    }
    if (pattern.find('+') != std::string_view::npos) {
        check.verdict = SiteswapVerdict::CannotJudge;
        return check;
    }
    check.clash = FirstClash(throws);
    check.verdict = check.clash ? SiteswapVerdict::Invalid : SiteswapVerdict::Valid;
    return check;
}

}  // namespace kivo
