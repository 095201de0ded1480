// The pattern generator: every juggling pattern of a ball count, highest
// throw and period, found as a closed walk over the states of the pattern
// model (PatternState and Step), depth first, each pattern once (its
// rotations by whole throwing times are the same pattern). One hand after the
// other or in pairs, one ball a throw or multiplexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "siteswap/juggling_pattern.hpp"
#include "siteswap/pattern_states.hpp"

namespace kivo {


enum class GroundFilter {
    Any,
    Ground,   // some rotation starts from the ground state
    Excited,  // none does
};

struct GeneratorQuery {
    int balls = 3;
    int highestThrow = 5;  // 0 to kHighestLetterThrow; a throw of 33 has no character and is left out
    Timing timing = Timing::OneHandAfterTheOther;
    // the most balls one hand throws at once (1: no multiplexes)
    int multiplex = 1;
    // several balls caught by one hand at once that were not thrown together
    // by one hand with one weight to it
    bool squeezeCatches = false;
    // several balls thrown together by one hand with one weight to one hand ([33])
    bool clusteredThrows = true;
    // only patterns with a multiplex throw holding no hold (a 2 that stays in its hand)
    bool trueMultiplexOnly = false;
    GroundFilter ground = GroundFilter::Any;
    bool primeOnly = false;                 // walks that pass no state twice
    // patterns made of shorter ones too: walks that pass their lowest state
    // more than once (repeats of a shorter pattern among them)
    bool composites = true;
    std::vector<int> excludedWeights;       // no throw of these weights
    // each must be held by the pattern as written out, in some rotation,
    // repeated as often as it takes
    std::vector<std::string> included;
    bool waysInAndOut = false;              // find the steps into each excited pattern and back out
};

// One pattern found: its steps in the rotation ShownRotation gives (each the
// generator's own, held while it runs), each step written as StepsText writes it, and for an excited pattern (when the
// query asks) the fewest steps from the ground state into it and back out.
struct GeneratedPattern {
    std::span<const Step* const> steps;
    std::span<const std::string_view> written;
    int lanes = 1;
    bool excited = false;
    std::string_view wayIn;
    std::string_view wayOut;
};

using PatternTaker = std::function<bool(const GeneratedPattern&)>;

// The walk's states and steps, built once for a query and walked for any
// number of periods.
class PatternGenerator {
   public:
    // The states a walk may hold at most; a query with more is refused.
    static constexpr std::size_t kMostStates = std::size_t{1} << 18;
    // The steps from all of them it may hold at most.
    static constexpr std::size_t kMostSteps = std::size_t{1} << 22;

    explicit PatternGenerator(const GeneratorQuery& query);
    ~PatternGenerator();
    PatternGenerator(const PatternGenerator&) = delete;
    PatternGenerator& operator=(const PatternGenerator&) = delete;

    // Set where the query has more states than kMostStates, or more steps
    // from them than kMostSteps: the count that was too many.
    std::optional<std::uint64_t> TooManyStates() const;
    std::size_t StateCount() const;

    // The widest way in of any state the listing may show (characters), for
    // a listing that lines its columns up before it knows its patterns.
    std::size_t WidestWayIn() const;

    // Calls `take` with each pattern of `period` beats (a pair counts two),
    // in a fixed order: first the patterns that pass the ground state, from
    // the highest down (531, 522, 441, 423, 333); then the excited ones,
    // grouped by the lowest state their walk passes. Stops when `take`
    // returns false. The count of patterns taken.
    std::uint64_t Generate(int period, const PatternTaker& take);

    struct Graph;

   private:
    GeneratorQuery query_;
    std::unique_ptr<Graph> graph_;
};

// The same for one period, with a generator of its own.
std::uint64_t GeneratePatterns(const GeneratorQuery& query, int period, const PatternTaker& take);

}  // namespace kivo
