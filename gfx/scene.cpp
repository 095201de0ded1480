#include "gfx/scene.hpp"

#include <algorithm>

#include "platform/helpers.hpp"

namespace kivo {

// 0 transparent, 1 blue, 2 green, 4 red, 9 bright blue, 15 white.
const std::array<std::uint8_t, 100> BallSprite{
    0, 0, 0, 0, 1, 1, 0,  0,  0, 0,
    0, 0, 0, 1, 9, 9, 4,  0,  0, 0,
    0, 1, 1, 9, 9, 15, 15, 4, 2, 0,
    0, 9, 9, 9, 9, 4, 15, 4,  2, 0,
    1, 9, 9, 9, 4, 4, 4,  4,  2, 2,
    1, 9, 9, 4, 4, 4, 4,  4,  2, 2,
    0, 1, 9, 4, 4, 4, 4,  2,  2, 0,
    0, 1, 9, 4, 4, 4, 2,  2,  2, 0,
    0, 0, 0, 4, 4, 2, 2,  2,  0, 0,
    0, 0, 0, 0, 2, 2, 0,  0,  0, 0,
};

namespace {

constexpr std::uint8_t kWhite = 15;
constexpr int kTopLineRow = 20;
constexpr int kCentreLineColumn = 165;
constexpr int kSpriteSize = 10;
constexpr int kIconRow = 189;
constexpr int kIconPitch = 11;

// A sprite box may sit anywhere in the 32-bit range; the dot's offsets are
// added in 64 bits and anything beyond the frame's edge is pulled to just
// outside it, where PutPixel drops it.
int OffFrameSafe(std::int32_t at, int offset, int size) {
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{at} + offset, -1, size));
}

}  // namespace

void DrawGuideLines(FrameBuffer& frame, std::uint8_t centreLine) {
    if (centreLine == 1) FillColumn(frame, kCentreLineColumn, kTopLineRow, kScreenHeight, kWhite);
    FillSpan(frame, kTopLineRow, 0, kScreenWidth, kWhite);
}

ScreenPoint WorldToScreen(const SceneScale& scale, double x, double y) {
    // x is divided by the quotient rather than multiplied by xScale: the two
    // can differ in the last bit, and so round a half the other way.
    const double q = scale.vScale / scale.xScale;
    const std::int32_t sx = RoundHalfAway(x / q + 160);
    const std::int32_t sy = RoundHalfAway(y / scale.vScale + 175);
    return {sx, sy};
}

bool BallVisible(std::string_view visibleBalls, int i) {
    if (i < 1 || i > kMostBalls) return false;
    return visibleBalls.find(static_cast<char>('0' + i)) != std::string_view::npos;
}

void DrawBall(FrameBuffer& frame, const BallLook& look, int i, double x, double y) {
    if (!BallVisible(look.visibleBalls, i)) return;
    const ScreenPoint at = WorldToScreen(look.scale, x, y);
    if (look.dotsMode == 1) {
        // The dot fills columns 5-6, rows 8-9 of the sprite's box.
        const int left = OffFrameSafe(at.sx, 5, kScreenWidth);
        const int right = OffFrameSafe(at.sx, 6, kScreenWidth);
        const int upper = OffFrameSafe(at.sy, 8, kScreenHeight);
        const int lower = OffFrameSafe(at.sy, 9, kScreenHeight);
        PutPixel(frame, left, upper, kWhite);
        PutPixel(frame, right, upper, kWhite);
        PutPixel(frame, left, lower, kWhite);
        PutPixel(frame, right, lower, kWhite);
    } else {
        Blit(frame, at.sx, at.sy, BallSprite.data(), kSpriteSize, kSpriteSize);
    }
    // The icon's slot depends only on the ball number, so a hidden ball
    // leaves a gap in the legend.
    Blit(frame, (i - 1) * kIconPitch, kIconRow, BallSprite.data(), kSpriteSize, kSpriteSize);
}

}  // namespace kivo
