// The siteswap generator: every pattern of a ball count, highest throw and
// period, found as a closed walk over the states of those balls and heights,
// depth first, each pattern once (its rotations are the same pattern).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "pattern/siteswap_states.hpp"

namespace kivo {

enum class GroundFilter {
    Any,
    Ground,   // some rotation starts from the ground state
    Excited,  // none does
};

struct GeneratorQuery {
    int balls = 3;
    int highestThrow = 5;  // 0 to kHighestDigitThrow
    int period = 3;        // 1 or more
    GroundFilter ground = GroundFilter::Any;
    bool primeOnly = false;       // walks that visit no state twice
    std::uint32_t excluded = 0;   // bit t set: no throw of height t
    std::vector<int> included;    // a run of throws some rotation must hold
};

// Calls `take` with each pattern, in the rotation ListedRotation gives; stops
// when `take` returns false. The order is fixed: first the patterns that
// start from the ground state, from the highest down in digit order (531,
// 522, 441, 423, 333); then the excited ones, grouped by the lowest state
// their walk passes (states ordered by their bits read as a number, the
// next beat lowest). The count of patterns taken.
std::uint64_t GenerateSiteswaps(const GeneratorQuery& query, const std::function<bool(std::span<const int>)>& take);

}  // namespace kivo
