// The pattern check without the animation: what the dialogs would propose for
// a pattern, and whether the throws of one period land in distinct beats.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pattern/analysis.hpp"
#include "siteswap/juggling_pattern.hpp"

namespace kivo {

// Two throws that come down in the same beat. Beats count from 1 at the
// pattern's first beat and go on through the following periods. Where one of
// the two is an empty beat ("0" or "."), `emptyBeat` is set: the throw at
// `firstBeat` comes down at `landingBeat`, a beat that throws nothing.
struct BeatClash {
    int firstBeat = 0;
    int secondBeat = 0;
    int landingBeat = 0;
    bool emptyBeat = false;
    bool operator==(const BeatClash&) const = default;
};

enum class SiteswapVerdict {
    Valid,        // every beat of a period catches exactly one throw
    Invalid,      // two throws land in one beat (the clash says which)
    CannotJudge,  // the pattern has a modifier whose beats the test cannot count
};

struct SiteswapCheck {
    ScanRejection rejection = ScanRejection::None;
    // what the two dialogs propose, as Enter at both would take it
    std::uint8_t ballCount = 0;
    HandSplit split;
    bool warning = false;  // the dialogs would show the warning
    int beats = 0;         // beats of one period: digits and "." together
    SiteswapVerdict verdict = SiteswapVerdict::Valid;
    std::optional<BeatClash> clash;
    // the modifiers the pattern holds, each once, in the order
    // "!", "M", "O", "T", "S", ".", "+" (for what the check assumes of them)
    std::vector<char> modifiers;
};

// Checks a pattern as the prompt would take it (already uppercased). A "." is
// a beat without a throw, as a "0"; "!", "M", "O", "T" change where a ball
// flies, not when, and "S" which hand throws, not when, so the beat test
// holds for them; "+" moves the following throw into the same beat, which the
// test cannot count.
SiteswapCheck CheckSiteswap(std::string_view pattern);

// The pattern (already uppercased) read into the juggling-pattern model for
// the tools: its digits, "." as a throw of 0, the modifiers !, M, O, S, T
// left out (they do not change when a ball lands), one hand after the other.
// Nothing for a pattern with "+" (it moves a throw into another's beat), a
// character outside the prompt's alphabet, or no throw at all.
std::optional<JugglingPattern> ReadPlainSiteswap(std::string_view pattern);

}  // namespace kivo
