#include "gfx/scene.hpp"
namespace kivo {
const std::array<std::uint8_t, 100> BallSprite{};
void DrawGuideLines(Program&) {}
ScreenPoint WorldToScreen(const SimState&, double, double) { return {0, 0}; }
void DrawBall(Program&, int) {}
}  // namespace kivo
