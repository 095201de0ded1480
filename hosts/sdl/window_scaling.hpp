// The window's pure picture math, apart from SDL so that it can be checked
// without a display: the window's first size, where the 4:3 picture lies in
// the window, the nearest-neighbour scale of the frame into it, and the bands
// of a frame that changed since the last one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/frame_buffer.hpp"

namespace kivo {

// The whole multiple of 320 x 240 used as the window's first size: the largest
// that fits the usable screen area with room for the window's title bar, and
// at least 1.
int DefaultWindowScale(int usableWidth, int usableHeight);

// A rectangle of pixels: its top-left corner and its size.
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const PixelRect&) const = default;
};

// Where the 4:3 picture lies in an output of the given size: 320 x 240 units
// scaled as far as both sides allow, centred between black bars. Empty for
// an empty output.
PixelRect PictureArea(int outputWidth, int outputHeight);

// The nearest-neighbour scale of the 320 x 200 frame into the picture area of
// an output: every output pixel of the area takes the frame pixel under its
// centre, so a frame pixel covers a whole block of output pixels and nothing
// is blended.
struct ScaleMap {
    int outputWidth = 0;
    int outputHeight = 0;
    PixelRect area;
    std::vector<std::uint16_t> sourceColumn;  // for each column of the area, its frame column
    std::vector<std::uint16_t> sourceRow;     // for each row of the area, its frame row
    // the first column (row) of the area that shows frame column x (row y);
    // entry 320 (200) is the area's width (height)
    std::array<int, kScreenWidth + 1> columnStart{};
    std::array<int, kScreenHeight + 1> rowStart{};
    // where every frame column takes the same number of output columns,
    // that number (0 where they differ)
    int columnWidth = 0;
};

ScaleMap MakeScaleMap(int outputWidth, int outputHeight);

// The output pixels that show the frame pixels of `source` (a rectangle of
// the frame); empty where the area shows none of them.
PixelRect MapToOutput(const ScaleMap& map, PixelRect source);

// The frame's rectangles whose pixels differ between `before` and `after`:
// bands of changed rows, each as wide as its changes, with runs of fewer
// than kChangedRowGap unchanged rows inside a band. Empty when nothing
// changed.
// With `within`, only its spans are compared (the frames must be alike
// outside them); `changedRows`, where given, marks each row that differs.
inline constexpr int kChangedRowGap = 8;
using ChangedRows = std::array<std::uint8_t, kScreenHeight>;
void FindChangedRects(const FrameBuffer& before, const FrameBuffer& after, std::vector<PixelRect>& rects,
                      const RowSpans* within = nullptr, ChangedRows* changedRows = nullptr);

// The bands that FindChangedRects finds, from a frame's exact changed spans
// (ChangedSpans: each row's from its first changed pixel to its last)
// without looking at the pixels; `changedRows` marks each row that changed.
void ChangedRectsOfSpans(const RowSpans& changed, std::vector<PixelRect>& rects, ChangedRows& changedRows);

// Draws the frame pixels of `source` through `colours` into the output
// pixels that show them (MapToOutput); `dest` is the output's top-left
// pixel and `pitch` the length of an output row in pixels. Nothing else of
// the output is touched.
// With `rows`, only the frame rows it marks are drawn.
void ScaleFrame(const FrameBuffer& frame, PixelRect source, const ScaleMap& map,
                const std::array<std::uint32_t, 256>& colours, std::uint32_t* dest, int pitch,
                const ChangedRows* rows = nullptr);

// The picture a window shows: the frame last drawn into its output, brought
// up to date by each presented frame inside the bands that changed. Where
// the frame's damage counts from the frame shown it looks only inside the
// damage, and it draws only the rows that changed; SetCompareWholeFrame
// makes it compare whole frames and draw whole bands, the plain way, which
// gives the same output and bands (the tests hold the two side by side).
class WindowPicture {
public:
    // The frame shown from now on, drawn whole by the caller.
    void Take(const FrameBuffer& frame);
    // Draws what changed from the frame shown to `frame` into the output
    // (see ScaleFrame) and gives the output rectangles to update, in order.
    void Update(const FrameBuffer& frame, const ScaleMap& map, const std::array<std::uint32_t, 256>& colours,
                std::uint32_t* dest, int pitch, std::vector<PixelRect>& updates);
    const FrameBuffer& Frame() const { return shown_; }
    void SetCompareWholeFrame(bool whole) { compareWholeFrame_ = whole; }

private:
    FrameBuffer shown_;
    std::uint64_t shownNumber_ = 0;  // its picture number (FrameDamage)
    bool compareWholeFrame_ = false;
    std::vector<PixelRect> bands_;
    ChangedRows rows_{};
};

}  // namespace kivo
