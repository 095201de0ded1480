/*
 * Scales 8-bit frames through a colour table into the 4:3 area of an output and repaints the bands
 * that changed. MakeScaleMap works out, for one output size, where each frame column and row
 * begins; MapToOutput and ScaleFrame both read those tables, so the rectangles reported and the
 * pixels drawn agree. WindowPicture joins the parts: it finds the changed bands by comparing
 * pixels or from the frame's damage, brings its own copy of the shown frame up to date, then draws
 * from that copy. Pixels outside the bands are left alone, so the output must already show the
 * frame that WindowPicture holds.
 */
#include "hosts/sdl/window_scaling.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace kivo {

// A usable area of 1920 x 1080 gives 6 by width and (1080 - 32) / 240 = 4 by height, so the scale
// is 4.
int DefaultWindowScale(int usableWidth, int usableHeight) {
    // room for a title bar above the picture
    constexpr int kTitleBar = 32;
    const int byWidth = usableWidth / 320;
    const int byHeight = (usableHeight - kTitleBar) / 240;
    // A screen too small for one unit yields 0 or less above, hence the lower bound.
    return std::max(1, std::min(byWidth, byHeight));
}

PixelRect PictureArea(int outputWidth, int outputHeight) {
    if (outputWidth <= 0 || outputHeight <= 0) return {};
    // 64-bit, so that the products below cannot overflow for large outputs.
    const long long w = outputWidth;
    const long long h = outputHeight;
    PixelRect area;
    // Compares w / h with 4 / 3 by cross-multiplying, which stays exact in integers. For 1920 x
    // 1080, 5760 > 4320: the height limits, and the area is 1440 x 1080 with bars 240 wide.
    if (w * 3 > h * 4) {
        area.h = outputHeight;
        area.w = static_cast<int>(h * 4 / 3);
    } else {
        area.w = outputWidth;
        area.h = static_cast<int>(w * 3 / 4);
    }
    // With an odd remainder the spare pixel goes to the right or bottom bar.
    area.x = (outputWidth - area.w) / 2;
    area.y = (outputHeight - area.h) / 2;
    return area;
}

namespace {

// For each frame line (column or row) the first line of the area that shows
// it: an area line shows the frame line under its centre.
template <std::size_t N>
void FillStarts(std::array<int, N>& starts, int areaSize) {
    // The array has one entry more than there are frame lines; that last one ends up as areaSize
    // and closes the last line's block.
    constexpr long long kLines = static_cast<long long>(N) - 1;
    int line = 0;
    // `line` carries on from one source line to the next, so one pass fills the table and the
    // starts do not decrease. For 200 rows on 480 they begin 0, 2, 5, 7: rows of 2, 3 and 2 output
    // lines. In an area smaller than the frame, neighbours can share a start and then cover
    // nothing. An areaSize of 0 ends the inner loop before its division.
    for (long long source = 0; source <= kLines; ++source) {
        while (line < areaSize && (2LL * line + 1) * kLines / (2LL * areaSize) < source) ++line;
        starts[static_cast<std::size_t>(source)] = line;
    }
}

// `source` cut to the frame.
PixelRect ClipToFrame(PixelRect source) {
    const int left = std::max(source.x, 0);
    const int top = std::max(source.y, 0);
    // The sum is taken in 64 bits so that a far-off rectangle cannot overflow before it is cut.
    const int right = static_cast<int>(std::min<long long>(static_cast<long long>(source.x) + source.w, kScreenWidth));
    const int bottom =
        static_cast<int>(std::min<long long>(static_cast<long long>(source.y) + source.h, kScreenHeight));
    // An empty result has all sizes zero, so callers need to test just one of them.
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
    // An area 640 wide gives 2. When the width is no multiple, the 0 left in place sends
    // ScaleFrame to its general path.
    if (map.area.w > 0 && map.area.w % kScreenWidth == 0) map.columnWidth = map.area.w / kScreenWidth;
    return map;
}

PixelRect MapToOutput(const ScaleMap& map, PixelRect source) {
    const PixelRect clipped = ClipToFrame(source);
    if (clipped.w == 0) return {};
    const int left = map.columnStart[static_cast<std::size_t>(clipped.x)];
    // The start of the column just past the rectangle is the end of its block, which is why the
    // tables need their extra entry. With 480 output rows, frame rows 1 and 2 run from 2 up to 7,
    // a height of 5.
    const int right = map.columnStart[static_cast<std::size_t>(clipped.x + clipped.w)];
    const int top = map.rowStart[static_cast<std::size_t>(clipped.y)];
    const int bottom = map.rowStart[static_cast<std::size_t>(clipped.y + clipped.h)];
    // Happens in a shrunken area, where the starts of both edges can coincide.
    if (right <= left || bottom <= top) return {};
    return {map.area.x + left, map.area.y + top, right - left, bottom - top};
}

namespace {

// Gathers changed rows, top to bottom, into bands: runs of fewer than
// kChangedRowGap unchanged rows stay inside a band, which is as wide as the
// changes of its rows.
class Bands {
public:
    // Rows must come in ascending order, and End must be called after the last one, or the band
    // still open is lost.
    explicit Bands(std::vector<PixelRect>& rects) : rects_(rects) { rects_.clear(); }
    // Row y changed from column first to column last.
    void Row(int y, int first, int last) {
        // End resets top_, so the test below then opens a new band with this row.
        if (top_ >= 0 && y - bottom_ - 1 > kChangedRowGap) End();
        if (top_ < 0) {
            top_ = y;
            left_ = first;
            right_ = last;
        } else {
            left_ = std::min(left_, first);
            right_ = std::max(right_, last);
        }
        bottom_ = y;
    }
    void End() {
        // Both edges are inclusive, hence the + 1 in each size.
        if (top_ >= 0) rects_.push_back({left_, top_, right_ - left_ + 1, bottom_ - top_ + 1});
        top_ = -1;
    }

private:
    std::vector<PixelRect>& rects_;
    // -1 means that no band is open; the other fields count only while one is.
    int top_ = -1;
    int bottom_ = -1;  // the band's last changed row
    int left_ = 0;
    int right_ = 0;
};

}  // namespace

void FindChangedRects(const FrameBuffer& before, const FrameBuffer& after, std::vector<PixelRect>& rects,
                      const RowSpans* within, ChangedRows* changedRows) {
    Bands bands(rects);
    // The loop below skips unchanged rows without writing their marks, so they must be cleared
    // beforehand.
    if (changedRows) changedRows->fill(0);
    for (int y = 0; y < kScreenHeight; ++y) {
        int begin = 0;
        int end = kScreenWidth;
        if (within) {
            if (!within->Any(y)) continue;
            begin = within->left[static_cast<std::size_t>(y)];
            end = within->right[static_cast<std::size_t>(y)];
        }
        const std::uint8_t* was = before.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        const std::uint8_t* now = after.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        // Passes over equal rows quickly and ensures that the search for the first difference has
        // one to find.
        if (std::memcmp(was + begin, now + begin, static_cast<std::size_t>(end - begin)) == 0) continue;
        // the row differs somewhere inside [begin, end)
        const int first = begin + FirstDifferentPixel(was + begin, now + begin, end - begin);
        // alike beyond `end` too
        const int last = LastDifferentPixel(was, now, begin - 1);
        if (changedRows) (*changedRows)[static_cast<std::size_t>(y)] = 1;
        bands.Row(y, first, last);
    }
    bands.End();
}

void ChangedRectsOfSpans(const RowSpans& changed, std::vector<PixelRect>& rects, ChangedRows& changedRows) {
    Bands bands(rects);
    for (std::size_t row = 0; row < static_cast<std::size_t>(kScreenHeight); ++row) {
        const int left = changed.left[row];
        const int right = changed.right[row];
        // Written for every row, changed or not, so the caller's old marks need no clearing.
        changedRows[row] = left < right ? 1 : 0;
        // The span's right end is exclusive while Row takes an inclusive one: a span from 10 to 13
        // becomes columns 10 to 12.
        if (left < right) bands.Row(static_cast<int>(row), left, right - 1);
    }
    bands.End();
}

namespace {

// `count` frame pixels through the colours, each `Width` output pixels wide.
template <int Width>
void ScaleRow(const std::uint8_t* pixel, int count, const std::array<std::uint32_t, 256>& colours,
              std::uint32_t* put) {
    // Width is a compile-time constant, which lets the compiler unroll the inner loop.
    for (int x = 0; x < count; ++x, put += Width) {
        const std::uint32_t colour = colours[pixel[x]];
        for (int i = 0; i < Width; ++i) put[i] = colour;
    }
}

}  // namespace

void ScaleFrame(const FrameBuffer& frame, PixelRect source, const ScaleMap& map,
                const std::array<std::uint32_t, 256>& colours, std::uint32_t* dest, int pitch,
                const ChangedRows* rows) {
    const PixelRect clipped = ClipToFrame(source);
    const PixelRect out = MapToOutput(map, clipped);
    if (out.w == 0) return;
    for (int y = clipped.y; y < clipped.y + clipped.h; ++y) {
        if (rows && !(*rows)[static_cast<std::size_t>(y)]) continue;
        const int firstRow = map.area.y + map.rowStart[static_cast<std::size_t>(y)];
        const int endRow = map.area.y + map.rowStart[static_cast<std::size_t>(y) + 1];
        // A shrunken area may have no output row for this frame row.
        if (firstRow == endRow) continue;
        std::uint32_t* const row = dest + static_cast<std::ptrdiff_t>(firstRow) * pitch + out.x;
        const std::uint8_t* pixel = frame.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth + clipped.x;
        // Even widths from 1 to 6 have their own loops; uneven (0) and wider ones take the
        // default, which reads each width from columnStart.
        switch (map.columnWidth) {
        case 1: ScaleRow<1>(pixel, clipped.w, colours, row); break;
        case 2: ScaleRow<2>(pixel, clipped.w, colours, row); break;
        case 3: ScaleRow<3>(pixel, clipped.w, colours, row); break;
        case 4: ScaleRow<4>(pixel, clipped.w, colours, row); break;
        case 5: ScaleRow<5>(pixel, clipped.w, colours, row); break;
        case 6: ScaleRow<6>(pixel, clipped.w, colours, row); break;
        default: {
            std::uint32_t* put = row;
            for (int x = clipped.x; x < clipped.x + clipped.w; ++x) {
                const std::uint32_t colour = colours[*pixel++];
                // May be 0 in a shrunken area: the pixel is then consumed without being drawn.
                const int width =
                    map.columnStart[static_cast<std::size_t>(x) + 1] - map.columnStart[static_cast<std::size_t>(x)];
                for (int i = 0; i < width; ++i) *put++ = colour;
            }
        }
        }
        // the other output rows of this frame row are copies of the first
        for (int r = firstRow + 1; r < endRow; ++r) {
            std::memcpy(dest + static_cast<std::ptrdiff_t>(r) * pitch + out.x, row,
                        static_cast<std::size_t>(out.w) * sizeof(std::uint32_t));
        }
    }
}

void WindowPicture::Take(const FrameBuffer& frame) {
    shown_.pixels = frame.pixels;
    shownNumber_ = frame.damage.picture;
}

void WindowPicture::Update(const FrameBuffer& frame, const ScaleMap& map,
                           const std::array<std::uint32_t, 256>& colours, std::uint32_t* dest, int pitch,
                           std::vector<PixelRect>& updates) {
    updates.clear();
    // Damage is usable when it counts from the very picture held here; otherwise, as after a
    // skipped frame, the pixels themselves must be compared.
    if (compareWholeFrame_ || !DamageFollows(frame, shownNumber_)) {
        FindChangedRects(shown_, frame, bands_);
        // outside the bands the two frames are alike already
        for (const PixelRect& band : bands_) {
            for (int y = band.y; y < band.y + band.h; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(band.x);
                std::memcpy(shown_.pixels.data() + at, frame.pixels.data() + at, static_cast<std::size_t>(band.w));
            }
        }
        // Drawing reads shown_, so the copying above has to come first. It also covers bands that
        // map to no output pixel, which keeps shown_ equal to the frame even where nothing is
        // drawn.
        for (const PixelRect& band : bands_) {
            const PixelRect out = MapToOutput(map, band);
            if (out.w == 0) continue;
            ScaleFrame(shown_, band, map, colours, dest, pitch);
            updates.push_back(out);
        }
    } else {
        // the changed spans run from each row's first changed pixel to its
        // last: they are the rows and columns of the bands already
        ChangedRectsOfSpans(ChangedSpans(frame), bands_, rows_);
        // the rows of a band between its changed ones are as shown already
        for (const PixelRect& band : bands_) {
            for (int y = band.y; y < band.y + band.h; ++y) {
                if (!rows_[static_cast<std::size_t>(y)]) continue;
                const std::size_t at = static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(band.x);
                std::memcpy(shown_.pixels.data() + at, frame.pixels.data() + at, static_cast<std::size_t>(band.w));
            }
        }
        for (const PixelRect& band : bands_) {
            const PixelRect out = MapToOutput(map, band);
            if (out.w == 0) continue;
            ScaleFrame(shown_, band, map, colours, dest, pitch, &rows_);
            // The rectangle covers the whole band, including rows not redrawn; the output must
            // still hold those from earlier draws.
            updates.push_back(out);
        }
    }
    // Both paths leave shown_ matching this frame, so the next frame's damage is checked against
    // its number.
    shownNumber_ = frame.damage.picture;
}

}  // namespace kivo
