// The ball table's placement and the launch of a throw.
#pragma once

#include <array>

#include "sim/program.hpp"

namespace kivo {

// Horizontal launch factor of each throw digit; index 0 is never launched.
inline constexpr std::array<double, 10> ThrowDriftTable = {0.0, 5.0, -0.4, 2.0, -0.6,
                                                           1.4, -0.7, 1.3, -0.9, 1.3};

// Puts all 20 balls into the hands by leftBalls.
void PlaceBalls(Program& program);

// Throws the first free ball on the throwing hand's side with the digit at pos.
void LaunchThrow(Program& program);

// The throw's tone, in both languages: a visible ball with the sound on sounds
// 200 Hz for every unit of its height factor (rounded), for 10 ms.
void SoundThrow(Program& program, int ball, double height);

}  // namespace kivo
