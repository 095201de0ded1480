// The window's icon: the animation's ball on a transparent square, 64 x 64
// RGBA pixels made at build time by tools/make_icon from the ball sprite.
#pragma once

#include <array>
#include <cstdint>

namespace kivo {

inline constexpr int kWindowIconSize = 64;
extern const std::array<std::uint8_t, kWindowIconSize * kWindowIconSize * 4> kWindowIconRgba;

}  // namespace kivo
