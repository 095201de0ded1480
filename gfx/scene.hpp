// The juggling scene: guide lines, balls and their legend icons.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "gfx/frame_buffer.hpp"

namespace kivo {

// The 10 x 10 ball, row-major, top row first; 0 is transparent.
extern const std::array<std::uint8_t, 100> BallSprite;

struct ScreenPoint {
    std::int32_t sx;
    std::int32_t sy;
};

// The two scales of the picture: world units a pixel down and across.
struct SceneScale {
    double vScale = 0.2;
    double xScale = 1.0;
};

// How the balls are drawn: sprites or dots, and which of them are shown.
struct BallLook {
    SceneScale scale;
    std::uint8_t dotsMode = 0;
    std::string_view visibleBalls;
};

// The top line at row 20, and the centre line at column 165 while
// centreLine is 1.
void DrawGuideLines(FrameBuffer& frame, std::uint8_t centreLine);
// The top-left corner of the ball's sprite box for world (x, y); (0, 0) maps
// to (160, 175).
ScreenPoint WorldToScreen(const SceneScale& scale, double x, double y);
// Balls are numbered from 1 to this.
inline constexpr int kMostBalls = 20;

// Ball i is visible when visibleBalls holds the character with code 48 + i.
// Ball numbers run from 1 to 20, and only the digits 1 to 9 name balls, so
// balls 10 and up are never shown.
bool BallVisible(std::string_view visibleBalls, int i);
// Ball i at world (x, y) as a sprite, or a 2 x 2 white dot in dots mode, and
// its legend icon at ((i - 1) * 11, 189), when it is visible.
void DrawBall(FrameBuffer& frame, const BallLook& look, int i, double x, double y);

}  // namespace kivo
