// The juggling scene: guide lines, balls and their legend icons.
#pragma once

#include <array>
#include <cstdint>

#include "sim/program.hpp"

namespace kivo {

// The 10 x 10 ball, row-major, top row first; 0 is transparent.
extern const std::array<std::uint8_t, 100> BallSprite;

struct ScreenPoint {
    std::int32_t sx;
    std::int32_t sy;
};

// The top line at row 20, and the centre line at column 165 while
// centreLine is 1.
void DrawGuideLines(Program& program);
// The top-left corner of the ball's sprite box for world (x, y), at the
// current vScale and xScale; (0, 0) maps to (160, 175).
ScreenPoint WorldToScreen(const SimState& sim, double x, double y);
// Ball i as a sprite, or a 2 x 2 white dot in dots mode, and its legend icon
// at ((i - 1) * 11, 189), when the digit 48 + i is in visibleBalls; only
// balls 1 to 9 can be visible.
void DrawBall(Program& program, int i);

}  // namespace kivo
