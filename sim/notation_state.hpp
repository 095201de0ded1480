// The record of the jugglers' notation's play, as sim_state.hpp holds the
// program's own language's: the pattern from the model and, while it plays,
// the beat due and, for every ball, the beat and the hand at which it is
// thrown again.
#pragma once

#include <array>
#include <cstdint>

#include "siteswap/juggling_pattern.hpp"
#include "sim/sim_state.hpp"

namespace kivo {

struct NotationPlay {
    JugglingPattern pattern;
    std::int64_t beat = 0;
    std::array<std::int64_t, kBallTableSize + 1> dueBeat{};
    std::array<std::uint8_t, kBallTableSize + 1> dueHand{};
    std::array<bool, kBallTableSize + 1> thrown{};  // has left its starting hand
    std::array<std::uint8_t, kBallTableSize + 1> startHand{};  // the hand it waits in at the start
    std::array<std::uint8_t, kBallTableSize + 1> juggler{};    // whose hands hold it or will catch it
};

}  // namespace kivo
