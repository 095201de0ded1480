// Constant tables of the pattern language, indexed as the program indexes them.
#pragma once

#include <array>
#include <cstdint>

namespace kivo {

// Vertical launch factor of each throw digit 0..9.
inline constexpr std::array<double, 10> ThrowHeightTable = {1.3, 1.0, 2.3, 3.6, 4.0,
                                                            5.3, 6.3, 7.5, 8.0, 9.4};

// Beat length by ball count; a beat falls when tick exceeds entry x 3.5.
// Counts 1..9 are the juggling table; 0 balls take the slow beat of 1 ball and
// 10..20 balls the fast beat of 9.
inline constexpr std::array<std::uint16_t, 21> BeatTable = {
    17, 17, 16, 15, 15, 15, 14, 13, 13, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12};

}  // namespace kivo
