// The off-screen picture of the graphics mode: 320 x 200 palette indices,
// row-major, top row first. Every picture is composed here and shown in one
// copy by the display's Present.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kivo {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kFrameBytes = 64000;

struct FrameBuffer {
    // pixel (x, y) is pixels[y * 320 + x]
    std::array<std::uint8_t, kFrameBytes> pixels{};
};

// Sets all 64,000 bytes to 0.
void ClearFrame(FrameBuffer& frame);
// Writes one pixel; pixels outside 0..319 x 0..199 are dropped.
void PutPixel(FrameBuffer& frame, int x, int y, std::uint8_t colour);
// Draws a w x h image whose top-left corner is (x, y); source bytes of 0 are
// transparent, and pixels outside the frame are dropped.
void Blit(FrameBuffer& frame, int x, int y, const std::uint8_t* source, int w, int h);

}  // namespace kivo
