// The juggling scene: guide lines, balls and their legend icons.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/program.hpp"

namespace kivo {

extern const std::array<std::uint8_t, 100> BallSprite;

struct ScreenPoint {
    std::int32_t sx;
    std::int32_t sy;
};

void DrawGuideLines(Program& program);
// The top-left corner of the ball's sprite box for world (x, y).
ScreenPoint WorldToScreen(const SimState& sim, double x, double y);
void DrawBall(Program& program, int i);

}  // namespace kivo
