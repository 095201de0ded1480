#include "gfx/frame_buffer.hpp"

#include <algorithm>
#include <cstring>

namespace kivo {

void ClearFrame(FrameBuffer& frame) { frame.pixels.fill(0); }

void PutPixel(FrameBuffer& frame, int x, int y, std::uint8_t colour) {
    // One unsigned compare a side drops negative and too large coordinates.
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(kScreenWidth)) return;
    if (static_cast<unsigned>(y) >= static_cast<unsigned>(kScreenHeight)) return;
    frame.pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] = colour;
}

void Blit(FrameBuffer& frame, int x, int y, const std::uint8_t* source, int w, int h) {
    if (source == nullptr || w <= 0 || h <= 0) return;
    // The visible part of the image in source columns and rows, worked out in
    // 64 bits so that images near the ends of the int range cannot overflow.
    const std::int64_t left = x;
    const std::int64_t top = y;
    const std::int64_t colBegin = std::max<std::int64_t>(0, -left);
    const std::int64_t colEnd = std::min<std::int64_t>(w, kScreenWidth - left);
    const std::int64_t rowBegin = std::max<std::int64_t>(0, -top);
    const std::int64_t rowEnd = std::min<std::int64_t>(h, kScreenHeight - top);
    if (colBegin >= colEnd || rowBegin >= rowEnd) return;

    for (std::int64_t row = rowBegin; row < rowEnd; ++row) {
        const std::uint8_t* from = source + row * w + colBegin;
        std::uint8_t* to = frame.pixels.data() + (top + row) * kScreenWidth + left + colBegin;
        for (std::int64_t n = colEnd - colBegin; n > 0; --n, ++from, ++to) {
            if (*from != 0) *to = *from;
        }
    }
}

PictureRect ChangedRect(const FrameBuffer& a, const FrameBuffer& b) {
    const std::uint8_t* pa = a.pixels.data();
    const std::uint8_t* pb = b.pixels.data();
    int top = 0;
    while (top < kScreenHeight && std::memcmp(pa + top * kScreenWidth, pb + top * kScreenWidth, kScreenWidth) == 0)
        ++top;
    if (top == kScreenHeight) return PictureRect{};
    int bottom = kScreenHeight - 1;
    while (std::memcmp(pa + bottom * kScreenWidth, pb + bottom * kScreenWidth, kScreenWidth) == 0) --bottom;
    int left = kScreenWidth;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* ra = pa + y * kScreenWidth;
        const std::uint8_t* rb = pb + y * kScreenWidth;
        if (std::memcmp(ra, rb, kScreenWidth) == 0) continue;
        // only what lies beyond the rectangle so far can widen it
        left = FirstDifferentPixel(ra, rb, left);
        right = LastDifferentPixel(ra, rb, right);
    }
    return PictureRect{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace kivo
