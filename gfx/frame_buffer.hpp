// The off-screen picture of the graphics mode: 320 x 200 palette indices,
// row-major, top row first. Every picture is composed here and shown in one
// copy by the display's Present.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kivo {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kFrameBytes = 64000;

// A span of columns [left, right) in each row of the picture; a row whose
// left is not below its right has none.
struct RowSpans {
    std::array<std::int16_t, kScreenHeight> left;
    std::array<std::int16_t, kScreenHeight> right;

    RowSpans() { Clear(); }
    void Clear() {
        left.fill(kScreenWidth);
        right.fill(0);
    }
    // Every pixel of every row.
    void All() {
        left.fill(0);
        right.fill(kScreenWidth);
    }
    bool Any(int y) const { return left[static_cast<std::size_t>(y)] < right[static_cast<std::size_t>(y)]; }
    // Widens row y's span to take columns [l, r) (within the picture).
    void Add(int y, int l, int r) {
        const auto row = static_cast<std::size_t>(y);
        if (l < left[row]) left[row] = static_cast<std::int16_t>(l);
        if (r > right[row]) right[row] = static_cast<std::int16_t>(r);
    }
    void Add(const RowSpans& other) {
        for (int y = 0; y < kScreenHeight; ++y) {
            if (other.Any(y)) Add(y, other.left[static_cast<std::size_t>(y)], other.right[static_cast<std::size_t>(y)]);
        }
    }
};

// What the drawing functions record of a frame: the pixels they drew since
// the last ClearDrawn, and those that ClearDrawn wiped since the frame was
// last presented. Together they hold every pixel that can differ from the
// picture last presented (where the frame is drawn through these functions
// only): the displays bring themselves up to date inside them instead of
// comparing whole frames. The presented picture's drawn spans are kept with
// their pixels (outside them it was black), so that ChangedSpans can leave
// out what was wiped and drawn again as it stood: the guide lines and the
// strip, redrawn in place every frame.
struct FrameDamage {
    // The presented picture that the damage counts from (0: not known, as for
    // a new frame or one written otherwise: anything may have changed), and
    // the number this frame's picture takes when it is presented. A display
    // that showed picture `since` last may trust the damage.
    std::uint64_t since = 0;
    std::uint64_t picture = 0;
    RowSpans drawn;
    RowSpans wiped;
    // the drawn spans of picture `since` and its pixels inside them, row
    // after row from shownAt[y] (known once the frame was presented)
    bool shownKnown = false;
    RowSpans shown;
    std::array<std::uint16_t, kScreenHeight> shownAt{};
    std::vector<std::uint8_t> shownPixels;
};

// A picture number not given out before (never 0).
std::uint64_t NewPictureNumber();

struct FrameBuffer {
    // pixel (x, y) is pixels[y * 320 + x]
    std::array<std::uint8_t, kFrameBytes> pixels{};
    FrameDamage damage{0, NewPictureNumber(), {}, {}, false, {}, {}, {}};
};

// Sets all 64,000 bytes to 0.
void ClearFrame(FrameBuffer& frame);
// Sets to 0 what PutPixel and Blit drew since the last clear, which leaves a
// frame drawn only through them as black as ClearFrame does.
void ClearDrawn(FrameBuffer& frame);
// The frame has just been presented: its damage counts from this picture on.
void MarkPresented(FrameBuffer& frame);
// True when the frame's damage counts from picture `shown` (a display's last).
inline bool DamageFollows(const FrameBuffer& frame, std::uint64_t shown) {
    return frame.damage.since != 0 && frame.damage.since == shown;
}
// Every pixel that differs from the picture the damage counts from: in each
// row the span from the first such pixel to the last (where the frame was
// drawn through PutPixel and Blit only since it was cleared).
RowSpans ChangedSpans(const FrameBuffer& frame);
// What can differ from that picture without looking at the pixels: all
// that was drawn or wiped since (what ChangedSpans narrows down).
RowSpans TouchedSpans(const FrameBuffer& frame);
// Writes one pixel; pixels outside 0..319 x 0..199 are dropped.
void PutPixel(FrameBuffer& frame, int x, int y, std::uint8_t colour);
// Sets columns [left, right) of row y, or rows [top, bottom) of column x, to
// the colour, as PutPixel would pixel by pixel.
void FillSpan(FrameBuffer& frame, int y, int left, int right, std::uint8_t colour);
void FillColumn(FrameBuffer& frame, int x, int top, int bottom, std::uint8_t colour);
// Draws a w x h image whose top-left corner is (x, y); source bytes of 0 are
// transparent, and pixels outside the frame are dropped.
void Blit(FrameBuffer& frame, int x, int y, const std::uint8_t* source, int w, int h);

// A rectangle of the picture, in picture pixels.
struct PictureRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// Eight pixels read as one word (the first pixel its low byte): the high bit
// of each byte that is not 0 (colour 0, black, is also the sprites'
// transparent colour).
inline std::uint64_t NonZeroBytes(std::uint64_t bytes) {
    constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Fu;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    return (((bytes & kLows) + kLows) | bytes) & kHighs;
}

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
// differ; width 0 where they are the same. With `within`, only its spans
// are compared: the pictures must be alike outside them.
PictureRect ChangedRect(const FrameBuffer& a, const FrameBuffer& b, const RowSpans* within = nullptr);
// True when the two pictures are alike inside the spans of rows [begin, end).
bool SameWithin(const FrameBuffer& a, const FrameBuffer& b, const RowSpans& within, int begin = 0,
                int end = kScreenHeight);
// Copies the spans of `from` into `to`.
void CopySpans(FrameBuffer& to, const FrameBuffer& from, const RowSpans& spans);

// The first row of the picture enlarged to `height` rows that shows picture
// row `y` (or, for y = 200, the row below the last): each picture row takes
// its even share of the rows.
inline int FirstEnlargedRow(int y, int height) { return (y * height + kScreenHeight - 1) / kScreenHeight; }

}  // namespace kivo
