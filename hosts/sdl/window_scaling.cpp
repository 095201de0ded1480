/*
 * Turns changes in the frame into pixels of the window. MakeScaleMap places the picture and
 * tabulates where each frame column and row begins in it; FindChangedRects compares two frames and
 * gives rectangles in frame coordinates. MapToOutput and ScaleFrame both read the same tables, so
 * the rectangle one reports is the one the other fills. A map holds for one output size and must
 * be made again when that size changes.
 */
#include "hosts/sdl/window_scaling.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace kivo {

int DefaultWindowScale(int usableWidth, int usableHeight) {
    // room for a title bar above the picture
    constexpr int kTitleBar = 32;
    // For a usable area of 1920 x 1080 the width allows 6 and the height (1080 - 32) / 240 = 4, so
    // the scale is 4.
    const int byWidth = usableWidth / 320;
    const int byHeight = (usableHeight - kTitleBar) / 240;
    return std::max(1, std::min(byWidth, byHeight));
}

PixelRect PictureArea(int outputWidth, int outputHeight) {
    if (outputWidth <= 0 || outputHeight <= 0) return {};
    const long long w = outputWidth;
    const long long h = outputHeight;
    PixelRect area;
    // Cross-multiplied to compare the ratios without fractions, in long long so that the products
    // cannot overflow. 1920 x 1080 gives 5760 > 4320: the height limits, and the picture is 1440
    // wide with 240 black columns on either side.
    if (w * 3 > h * 4) {
        area.h = outputHeight;
        area.w = static_cast<int>(h * 4 / 3);
    } else {
        area.w = outputWidth;
        area.h = static_cast<int>(w * 3 / 4);
    }
    area.x = (outputWidth - area.w) / 2;
    area.y = (outputHeight - area.h) / 2;
    return area;
}

namespace {

// For each frame line (column or row) the first line of the area that shows
// it: an area line shows the frame line under its centre.
template <std::size_t N>
void FillStarts(std::array<int, N>& starts, int areaSize) {
    constexpr long long kLines = static_cast<long long>(N) - 1;
    int line = 0;
    // The line only moves forward, so both sizes are walked once. With 200 frame rows on 240 area
    // rows, the centres of area rows 2 and 3 both lie in frame row 2, so row 2 starts at 2 and row
    // 3 at 4. The last entry always ends at areaSize; an areaSize of 0 leaves every start at 0 and
    // never reaches the division.
    for (long long source = 0; source <= kLines; ++source) {
        while (line < areaSize && (2LL * line + 1) * kLines / (2LL * areaSize) < source) ++line;
        starts[static_cast<std::size_t>(source)] = line;
    }
}

// `source` cut to the frame.
PixelRect ClipToFrame(PixelRect source) {
    const int left = std::max(source.x, 0);
    const int top = std::max(source.y, 0);
    const int right = static_cast<int>(std::min<long long>(static_cast<long long>(source.x) + source.w, kScreenWidth));
    const int bottom =
        static_cast<int>(std::min<long long>(static_cast<long long>(source.y) + source.h, kScreenHeight));
    // Nothing left gives an all-zero rectangle, so callers can test the width alone.
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

}  // namespace

ScaleMap MakeScaleMap(int outputWidth, int outputHeight) {
    ScaleMap map;
    map.outputWidth = outputWidth;
    map.outputHeight = outputHeight;
    map.area = PictureArea(outputWidth, outputHeight);
    FillStarts(map.columnStart, map.area.w);
    FillStarts(map.rowStart, map.area.h);
    return map;
}

PixelRect MapToOutput(const ScaleMap& map, PixelRect source) {
    const PixelRect clipped = ClipToFrame(source);
    if (clipped.w == 0) return {};
    const int left = map.columnStart[static_cast<std::size_t>(clipped.x)];
    // The end is exclusive and may be 320, which is why the tables hold one entry more than the
    // frame has lines.
    const int right = map.columnStart[static_cast<std::size_t>(clipped.x + clipped.w)];
    const int top = map.rowStart[static_cast<std::size_t>(clipped.y)];
    const int bottom = map.rowStart[static_cast<std::size_t>(clipped.y + clipped.h)];
    // In a picture smaller than the frame, a narrow source can lie between two pixel centres and
    // show nowhere.
    if (right <= left || bottom <= top) return {};
    return {map.area.x + left, map.area.y + top, right - left, bottom - top};
}

void FindChangedRects(const FrameBuffer& before, const FrameBuffer& after, std::vector<PixelRect>& rects) {
    rects.clear();
    // The open band's first row; -1 means that no band is open.
    int top = -1;
    int bottom = -1;  // the band's last changed row
    int left = 0;
    int right = 0;
    const auto endBand = [&] { rects.push_back({left, top, right - left + 1, bottom - top + 1}); };
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::uint8_t* was = before.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        const std::uint8_t* now = after.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        if (std::memcmp(was, now, kScreenWidth) == 0) continue;
        // the row differs somewhere
        const int first = FirstDifferentPixel(was, now);
        const int last = LastDifferentPixel(was, now);
        // Changed rows 10 and 19 have eight unchanged rows between them and share a band; rows 10
        // and 20 have nine, so row 20 starts a new one.
        if (top >= 0 && y - bottom - 1 > kChangedRowGap) {
            endBand();
            top = -1;
        }
        if (top < 0) {
            top = y;
            left = first;
            right = last;
        } else {
            // The band widens to hold the changes of all its rows, so unchanged pixels may be
            // included.
            left = std::min(left, first);
            right = std::max(right, last);
        }
        bottom = y;
    }
    // The loop closes a band only on meeting a later change, so the last one is still open here.
    if (top >= 0) endBand();
}

void ScaleFrame(const FrameBuffer& frame, PixelRect source, const ScaleMap& map,
                const std::array<std::uint32_t, 256>& colours, std::uint32_t* dest, int pitch) {
    const PixelRect clipped = ClipToFrame(source);
    const PixelRect out = MapToOutput(map, clipped);
    if (out.w == 0) return;
    for (int y = clipped.y; y < clipped.y + clipped.h; ++y) {
        const int firstRow = map.area.y + map.rowStart[static_cast<std::size_t>(y)];
        const int endRow = map.area.y + map.rowStart[static_cast<std::size_t>(y) + 1];
        // When the picture is lower than the frame, some frame rows have no output row.
        if (firstRow == endRow) continue;
        std::uint32_t* const row = dest + static_cast<std::ptrdiff_t>(firstRow) * pitch + out.x;
        const std::uint8_t* pixel = frame.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth + clipped.x;
        std::uint32_t* put = row;
        for (int x = clipped.x; x < clipped.x + clipped.w; ++x) {
            const std::uint32_t colour = colours[*pixel++];
            // May be 0 in a narrow picture: the pixel is then read past but not drawn. The widths
            // add up to out.w, the length copied to the rows below.
            const int width = map.columnStart[static_cast<std::size_t>(x) + 1] - map.columnStart[static_cast<std::size_t>(x)];
            for (int i = 0; i < width; ++i) *put++ = colour;
        }
        // the other output rows of this frame row are copies of the first
        for (int r = firstRow + 1; r < endRow; ++r) {
            std::memcpy(dest + static_cast<std::ptrdiff_t>(r) * pitch + out.x, row,
                        static_cast<std::size_t>(out.w) * sizeof(std::uint32_t));
        }
    }
}

}  // namespace kivo
