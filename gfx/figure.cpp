#include "gfx/figure.hpp"

#include <algorithm>
#include <cstdlib>

namespace kivo {

namespace {

// Far enough outside the frame that nothing drawn from there shows, near
// enough that a line's loop stays short.
constexpr std::int64_t kReach = 2048;

// Columns from..to of row y, both included.
void FillRow(FrameBuffer& frame, int y, int from, int to, std::uint8_t colour) {
    if (from > to) return;
    FillSpan(frame, y, from, to < kScreenWidth ? to + 1 : kScreenWidth, colour);
}

// The end b pulled along the line from a until both lie within kReach of
// the frame, so that the line's step count stays small.
ScreenPoint PulledIn(ScreenPoint a, ScreenPoint b) {
    const std::int64_t dx = std::int64_t{b.sx} - a.sx;
    const std::int64_t dy = std::int64_t{b.sy} - a.sy;
    const std::int64_t longest = std::max(std::llabs(dx), std::llabs(dy));
    if (longest <= kReach) return b;
    return {static_cast<std::int32_t>(a.sx + dx * kReach / longest),
            static_cast<std::int32_t>(a.sy + dy * kReach / longest)};
}

ScreenPoint Clamped(ScreenPoint p) {
    return {static_cast<std::int32_t>(std::clamp<std::int64_t>(p.sx, -kReach, kScreenWidth + kReach)),
            static_cast<std::int32_t>(std::clamp<std::int64_t>(p.sy, -kReach, kScreenHeight + kReach))};
}

}  // namespace

void DrawThickLine(FrameBuffer& frame, ScreenPoint a, ScreenPoint b, int width, std::uint8_t colour) {
    a = Clamped(a);
    b = Clamped(PulledIn(a, b));
    width = std::clamp(width, 1, 4);
    const int dx = b.sx - a.sx;
    const int dy = b.sy - a.sy;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    // A steep line is widened sideways, a flat one downward: each step puts
    // `width` pixels across the line's main direction.
    const bool steep = std::abs(dy) > std::abs(dx);
    const int back = (width - 1) / 2;
    for (int k = 0; k <= steps; ++k) {
        const int x = steps == 0 ? a.sx : a.sx + (dx * k + (dx >= 0 ? steps / 2 : -steps / 2)) / steps;
        const int y = steps == 0 ? a.sy : a.sy + (dy * k + (dy >= 0 ? steps / 2 : -steps / 2)) / steps;
        for (int w = 0; w < width; ++w) {
            if (steep) PutPixel(frame, x - back + w, y, colour);
            else PutPixel(frame, x, y - back + w, colour);
        }
    }
}

void FillEllipse(FrameBuffer& frame, int cx, int cy, int rx, int ry, std::uint8_t colour) {
    if (rx < 0 || ry < 0) return;
    rx = std::min(rx, kScreenWidth);
    const std::int64_t top = std::max<std::int64_t>(std::int64_t{cy} - ry, 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{cy} + ry, kScreenHeight - 1);
    for (std::int64_t y = top; y <= bottom; ++y) {
        // the widest half span whose point lies inside: (x / rx)^2 + (dy / ry)^2 <= 1
        const double dy = static_cast<double>(y - cy);
        const double rows = ry == 0 ? 0 : dy / ry;
        const double inside = 1 - rows * rows;
        if (inside < 0) continue;
        int half = 0;
        while (half < rx && static_cast<double>(half + 1) * (half + 1) <= inside * rx * rx) ++half;
        FillRow(frame, static_cast<int>(y), cx - half, cx + half, colour);
    }
}

void FillBand(FrameBuffer& frame, int top, int bottom, int topLeft, int topRight, int bottomLeft,
              int bottomRight, std::uint8_t colour) {
    if (bottom < top) return;
    const int first = std::max(top, 0);
    const int last = std::min(bottom, kScreenHeight - 1);
    const int rows = bottom - top;
    for (int y = first; y <= last; ++y) {
        const std::int64_t k = y - top;
        const std::int64_t left = rows == 0 ? topLeft : topLeft + (std::int64_t{bottomLeft} - topLeft) * k / rows;
        const std::int64_t right = rows == 0 ? topRight : topRight + (std::int64_t{bottomRight} - topRight) * k / rows;
        FillRow(frame, y, static_cast<int>(std::clamp<std::int64_t>(left, -1, kScreenWidth)),
                static_cast<int>(std::clamp<std::int64_t>(right, -1, kScreenWidth)), colour);
    }
}

void DrawHand(FrameBuffer& frame, int leftBox, int rightBox, int boxRow) {
    // Palm under the lower half of the sprite box, fingers curled up at its
    // sides; the ball is drawn over it.
    const int left = leftBox - 1;
    const int right = rightBox + 10;
    FillRow(frame, boxRow + 9, left + 1, right - 1, kSkinColour);
    FillRow(frame, boxRow + 10, left + 1, right - 1, kSkinColour);
    FillRow(frame, boxRow + 11, left + 2, right - 2, kSkinColour);
    for (int y = boxRow + 6; y <= boxRow + 8; ++y) {
        FillRow(frame, y, left, left + 1, kSkinColour);
        FillRow(frame, y, right - 1, right, kSkinColour);
    }
}

}  // namespace kivo
