#include "gfx/frame_buffer.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kivo {

namespace {

// In columns [left, right) of two rows: the first pixel in which they differ
// (right where none does) and the last (left - 1 where none does).
int FirstDifferentIn(const std::uint8_t* a, const std::uint8_t* b, int left, int right) {
    return left + FirstDifferentPixel(a + left, b + left, right - left);
}
int LastDifferentIn(const std::uint8_t* a, const std::uint8_t* b, int left, int right) {
    int x = right - 1;
    while (x - 8 >= left - 1 && std::memcmp(a + x - 7, b + x - 7, 8) == 0) x -= 8;
    while (x >= left && a[x] == b[x]) --x;
    return x;
}

// Four rows' worth of one of a RowSpans' ends, as one word: where the
// difference of two such words (right - left) is kOnePixelEach, each of the
// four rows' spans is one pixel wide (every end lies in 0..320, so no lane
// borrows from the next).
std::uint64_t FourRows(const std::array<std::int16_t, kScreenHeight>& ends, std::size_t row) {
    std::uint64_t word;
    std::memcpy(&word, ends.data() + row, sizeof word);
    return word;
}
constexpr std::uint64_t kOnePixelEach = 0x0001000100010001u;

// Eight bytes of an image drawn over eight of the frame: the transparent
// ones (0) leave the frame's, the others take their place through a mask of
// them. A word of transparent bytes is passed over.
inline void BlendWord(const std::uint8_t* from, std::uint8_t* to) {
    std::uint64_t bytes;
    std::memcpy(&bytes, from, sizeof bytes);
    if (bytes == 0) return;
    // the high bit of each byte that is not 0, spread over its byte
    const std::uint64_t mask = (NonZeroBytes(bytes) >> 7) * 0xFFu;
    std::uint64_t under;
    std::memcpy(&under, to, sizeof under);
    under = (under & ~mask) | (bytes & mask);
    std::memcpy(to, &under, sizeof under);
}

}  // namespace

std::uint64_t NewPictureNumber() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void ClearFrame(FrameBuffer& frame) {
    frame.pixels.fill(0);
    frame.damage.drawn.Clear();
    frame.damage.wiped.All();
}

void ClearDrawn(FrameBuffer& frame) {
    RowSpans& drawn = frame.damage.drawn;
    RowSpans& wiped = frame.damage.wiped;
    std::uint8_t* const pixels = frame.pixels.data();
    for (std::size_t row = 0; row < static_cast<std::size_t>(kScreenHeight); ++row) {
        const int left = drawn.left[row];
        const int right = drawn.right[row];
        if (left >= right) continue;
        std::uint8_t* at = pixels + row * kScreenWidth + static_cast<std::size_t>(left);
        const int width = right - left;
        // most rows hold a pixel of a line or a few of a ball
        if (width == 1) {
            *at = 0;
        } else if (width <= 8) {
            for (int k = 0; k < width; ++k) at[k] = 0;
        } else {
            std::memset(at, 0, static_cast<std::size_t>(width));
        }
        wiped.Add(static_cast<int>(row), left, right);
    }
    drawn.Clear();
}

void MarkPresented(FrameBuffer& frame) {
    FrameDamage& damage = frame.damage;
    damage.since = damage.picture;
    damage.picture = NewPictureNumber();
    damage.wiped.Clear();
    // everything this picture shows lies in its drawn spans: keep them
    damage.shown = damage.drawn;
    const RowSpans& drawn = damage.drawn;
    // the kept pixels only grow (rows are found through shownAt), so that
    // they are seldom made larger
    std::vector<std::uint8_t>& kept = damage.shownPixels;
    const auto room = [&kept](std::size_t size) {
        if (size > kept.size()) kept.resize(std::max(2 * kept.size(), size));
    };
    const std::uint8_t* const pixels = frame.pixels.data();
    std::size_t total = 0;
    std::size_t row = 0;
    while (row < static_cast<std::size_t>(kScreenHeight)) {
        // four rows of one pixel each at once (a line's column)
        if (row + 4 <= static_cast<std::size_t>(kScreenHeight) &&
            FourRows(drawn.right, row) - FourRows(drawn.left, row) == kOnePixelEach) {
            room(total + 4);
            for (std::size_t k = row; k < row + 4; ++k, ++total) {
                damage.shownAt[k] = static_cast<std::uint16_t>(total);
                kept[total] = pixels[k * kScreenWidth + static_cast<std::size_t>(drawn.left[k])];
            }
            row += 4;
            continue;
        }
        damage.shownAt[row] = static_cast<std::uint16_t>(total);
        const int left = drawn.left[row];
        const int width = drawn.right[row] - left;
        if (width > 0) {
            room(total + static_cast<std::size_t>(width));
            std::memcpy(kept.data() + total, pixels + row * kScreenWidth + static_cast<std::size_t>(left),
                        static_cast<std::size_t>(width));
            total += static_cast<std::size_t>(width);
        }
        ++row;
    }
    damage.shownKnown = true;
}

RowSpans TouchedSpans(const FrameBuffer& frame) {
    RowSpans spans = frame.damage.wiped;
    spans.Add(frame.damage.drawn);
    return spans;
}

RowSpans ChangedSpans(const FrameBuffer& frame) {
    const FrameDamage& damage = frame.damage;
    if (!damage.shownKnown) return TouchedSpans(frame);
    // What is black now and was black then is no change: outside the spans
    // drawn since the last clear the frame is black, and outside the kept
    // spans the picture was. Inside either, the pixels are compared with the
    // picture's.
    RowSpans spans;
    std::array<std::uint8_t, kScreenWidth> then;
    const std::uint8_t* const kept = damage.shownPixels.data();
    const std::uint8_t* const pixels = frame.pixels.data();
    std::size_t row = 0;
    while (row < static_cast<std::size_t>(kScreenHeight)) {
        // Most rows of a picture hold one pixel of the centre line, drawn
        // where the picture's stood: four such rows are known at once when
        // their drawn and shown spans are alike and each one pixel wide.
        if (row + 4 <= static_cast<std::size_t>(kScreenHeight)) {
            const std::uint64_t dl = FourRows(damage.drawn.left, row);
            const std::uint64_t dr = FourRows(damage.drawn.right, row);
            if (dl == FourRows(damage.shown.left, row) && dr == FourRows(damage.shown.right, row) &&
                dr - dl == kOnePixelEach) {
                for (std::size_t k = row; k < row + 4; ++k) {
                    const int x = damage.shown.left[k];
                    if (pixels[k * kScreenWidth + static_cast<std::size_t>(x)] != kept[damage.shownAt[k]])
                        spans.Add(static_cast<int>(k), x, x + 1);
                }
                row += 4;
                continue;
            }
        }
        const int dl = damage.drawn.left[row];
        const int dr = damage.drawn.right[row];
        const int sl = damage.shown.left[row];
        const int sr = damage.shown.right[row];
        const bool drawn = dl < dr;
        const bool shown = sl < sr;
        const std::uint8_t* now = pixels + row * kScreenWidth;
        const std::uint8_t* was = kept + damage.shownAt[row];
        const int y = static_cast<int>(row++);
        if (!drawn && !shown) continue;
        if (dl == sl && dr == sr) {
            // drawn where the picture's stood, as a line redrawn in place is
            const auto width = static_cast<std::size_t>(sr - sl);
            if (std::memcmp(now + sl, was, width) == 0) continue;
            const int first = FirstDifferentIn(now + sl, was, 0, sr - sl);
            spans.Add(y, sl + first, sl + LastDifferentIn(now + sl, was, first, sr - sl) + 1);
            continue;
        }
        int l = drawn ? dl : sl;
        int r = drawn ? dr : sr;
        if (shown) {
            l = std::min(l, sl);
            r = std::max(r, sr);
        }
        std::memset(then.data() + l, 0, static_cast<std::size_t>(r - l));
        if (shown) std::memcpy(then.data() + sl, was, static_cast<std::size_t>(sr - sl));
        if (std::memcmp(now + l, then.data() + l, static_cast<std::size_t>(r - l)) == 0) continue;
        const int first = FirstDifferentIn(now, then.data(), l, r);
        spans.Add(y, first, LastDifferentIn(now, then.data(), first, r) + 1);
    }
    return spans;
}

void PutPixel(FrameBuffer& frame, int x, int y, std::uint8_t colour) {
    // One unsigned compare a side drops negative and too large coordinates.
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(kScreenWidth)) return;
    if (static_cast<unsigned>(y) >= static_cast<unsigned>(kScreenHeight)) return;
    frame.pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] = colour;
    frame.damage.drawn.Add(y, x, x + 1);
}

void FillSpan(FrameBuffer& frame, int y, int left, int right, std::uint8_t colour) {
    if (static_cast<unsigned>(y) >= static_cast<unsigned>(kScreenHeight)) return;
    left = std::max(left, 0);
    right = std::min(right, kScreenWidth);
    if (left >= right) return;
    std::memset(frame.pixels.data() + static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(left),
                colour, static_cast<std::size_t>(right - left));
    frame.damage.drawn.Add(y, left, right);
}

void FillColumn(FrameBuffer& frame, int x, int top, int bottom, std::uint8_t colour) {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(kScreenWidth)) return;
    top = std::max(top, 0);
    bottom = std::min(bottom, kScreenHeight);
    for (int y = top; y < bottom; ++y) {
        frame.pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] = colour;
        frame.damage.drawn.Add(y, x, x + 1);
    }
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
        std::int64_t n = colEnd - colBegin;
        // eight bytes at a time: a word of transparent bytes is passed over,
        // the others take the opaque bytes through a mask of them
        for (; n >= 8; n -= 8, from += 8, to += 8) BlendWord(from, to);
        for (; n > 0; --n, ++from, ++to) {
            if (*from != 0) *to = *from;
        }
        // the image's box in this row, its transparent bytes too
        frame.damage.drawn.Add(static_cast<int>(top + row), static_cast<int>(left + colBegin),
                               static_cast<int>(left + colEnd));
    }
}

PictureRect ChangedRect(const FrameBuffer& a, const FrameBuffer& b, const RowSpans* within) {
    const std::uint8_t* pa = a.pixels.data();
    const std::uint8_t* pb = b.pixels.data();
    RowSpans whole;
    if (within == nullptr) {
        whole.All();
        within = &whole;
    }
    int top = -1;
    int bottom = -1;
    int left = kScreenWidth;
    int right = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
        if (!within->Any(y)) continue;
        const auto row = static_cast<std::size_t>(y);
        const int l = within->left[row];
        const int r = within->right[row];
        const std::uint8_t* ra = pa + y * kScreenWidth;
        const std::uint8_t* rb = pb + y * kScreenWidth;
        if (std::memcmp(ra + l, rb + l, static_cast<std::size_t>(r - l)) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        // only what lies beyond the rectangle so far can widen it
        if (l < left) left = FirstDifferentIn(ra, rb, l, std::min(left, r));
        if (r - 1 > right) right = std::max(right, LastDifferentIn(ra, rb, std::max(right + 1, l), r));
    }
    if (top < 0) return PictureRect{};
    return PictureRect{left, top, right - left + 1, bottom - top + 1};
}

bool SameWithin(const FrameBuffer& a, const FrameBuffer& b, const RowSpans& within, int begin, int end) {
    for (int y = begin; y < end; ++y) {
        if (!within.Any(y)) continue;
        const auto row = static_cast<std::size_t>(y);
        const std::size_t at = row * kScreenWidth + static_cast<std::size_t>(within.left[row]);
        if (std::memcmp(a.pixels.data() + at, b.pixels.data() + at,
                        static_cast<std::size_t>(within.right[row] - within.left[row])) != 0)
            return false;
    }
    return true;
}

void CopySpans(FrameBuffer& to, const FrameBuffer& from, const RowSpans& spans) {
    for (int y = 0; y < kScreenHeight; ++y) {
        if (!spans.Any(y)) continue;
        const auto row = static_cast<std::size_t>(y);
        const std::size_t at = row * kScreenWidth + static_cast<std::size_t>(spans.left[row]);
        std::memcpy(to.pixels.data() + at, from.pixels.data() + at,
                    static_cast<std::size_t>(spans.right[row] - spans.left[row]));
    }
}

}  // namespace kivo
