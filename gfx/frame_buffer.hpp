// The off-screen picture of the graphics mode: 320 x 200 palette indices,
// row-major, top row first. Every picture is composed here and shown in one
// copy by the display's Present.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// A rectangle of the picture, in picture pixels.
struct PictureRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// In two rows of the picture, eight pixels at a time and then one by one:
// the first pixel before `end` in which they differ (`end` where none does),
// and the last one after `begin` (`begin` where none does).
inline int FirstDifferentPixel(const std::uint8_t* a, const std::uint8_t* b, int end = kScreenWidth) {
    int x = 0;
    while (x + 8 <= end && std::memcmp(a + x, b + x, 8) == 0) x += 8;
    while (x < end && a[x] == b[x]) ++x;
    return x;
}
inline int LastDifferentPixel(const std::uint8_t* a, const std::uint8_t* b, int begin = -1) {
    int x = kScreenWidth - 1;
    while (x - 8 >= begin && std::memcmp(a + x - 7, b + x - 7, 8) == 0) x -= 8;
    while (x > begin && a[x] == b[x]) --x;
    return x;
}

// The smallest rectangle holding every pixel in which the two pictures
// differ; width 0 where they are the same.
PictureRect ChangedRect(const FrameBuffer& a, const FrameBuffer& b);

// The first row of the picture enlarged to `height` rows that shows picture
// row `y` (or, for y = 200, the row below the last): each picture row takes
// its even share of the rows.
inline int FirstEnlargedRow(int y, int height) { return (y * height + kScreenHeight - 1) / kScreenHeight; }

}  // namespace kivo
