#include "pattern/siteswap_check.hpp"

#include <algorithm>

#include "sim/pattern_language.hpp"

namespace kivo {

namespace {

// The first beat at which two throws come down together, with the two
// earliest throws that do. The pattern repeats from beat 1; an empty beat
// ("0" or ".") counts as a throw that lands in its own beat, so a ball coming
// down into it clashes too: in the model, a hand that catches at a beat more
// balls than it throws then.
std::optional<BeatClash> FirstClashOf(const JugglingPattern& pattern) {
    const std::optional<Clash> clash = FirstClash(pattern);
    if (!clash) return std::nullopt;
    const int landing = clash->beat + 1;
    const int first = clash->fromBeats.front() + 1;
    if (clash->thrown == 0 && clash->caught == 1) return BeatClash{first, landing, landing, true};
    return BeatClash{first, clash->fromBeats.at(1) + 1, landing, false};
}

std::vector<int> BeatWeights(std::string_view pattern) {
    std::vector<int> weights;
    for (const char ch : pattern) {
        if (IsThrowDigit(ch)) weights.push_back(ch - '0');
        else if (ch == kEmptyBeat) weights.push_back(0);
    }
    return weights;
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

    const std::vector<int> weights = BeatWeights(pattern);
    check.beats = static_cast<int>(weights.size());
    for (char modifier : {'!', 'M', 'O', 'T', 'S', '.', '+'}) {
        if (pattern.find(modifier) != std::string_view::npos) check.modifiers.push_back(modifier);
    }
    if (pattern.find('+') != std::string_view::npos) {
        check.verdict = SiteswapVerdict::CannotJudge;
        return check;
    }
    check.clash = FirstClashOf(PlainSiteswapPattern(weights));
    check.verdict = check.clash ? SiteswapVerdict::Invalid : SiteswapVerdict::Valid;
    return check;
}

std::optional<JugglingPattern> ReadPlainSiteswap(std::string_view pattern) {
    for (const char ch : pattern) {
        if (ch == '+' || !IsPatternCharacter(ch)) return std::nullopt;
    }
    const std::vector<int> weights = BeatWeights(pattern);
    if (weights.empty()) return std::nullopt;
    return PlainSiteswapPattern(weights);
}

}  // namespace kivo
