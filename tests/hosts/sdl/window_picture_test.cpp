// The window's picture arithmetic: its first size, the 4:3 area and the
// nearest-neighbour scale into it, the changed bands of a frame, the palette
// into ARGB pixels, and the screenshot check the end-to-end scripts rely on.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "hosts/sdl/sdl_window.hpp"
#include "hosts/sdl/window_scaling.hpp"
#include "support/argb_palette.hpp"
#include "support/probe_tools.hpp"

namespace kivo {
namespace {

// Holds the window's size and scaling functions to tables of worked results, then to pixels. The
// early tests settle where the 4:3 area lies and how it is cut into blocks for 320 columns and 200
// rows. The later ones draw through those maps into a buffer and compare it pixel by pixel, first
// for single rectangles, then for a run of frames where only changed bands are redrawn. The last
// tests turn a palette into ARGB and paint a made-up screenshot with it, so the checker itself
// must accept a right picture and refuse a shifted one.
TEST(WindowPicture, DefaultScaleFitsTheUsableScreen) {
    struct Case {
        int w, h, scale;
    };
    // A scale k means a picture of 320k x 240k, and some height must remain for the title bar. At
    // 1366 x 768 scale 3 needs 720 lines and leaves 48, which is enough; at 728 lines only 8
    // remain, so the answer drops to 2. An exact fit is refused too: 2560 x 1440 would just hold
    // scale 6, yet 5 is expected. Screens that are too small, empty or negative still get 1.
    const Case cases[] = {
        {1280, 1024, 4},  // 1280 x 960 and a title bar
        {1920, 1080, 4},  {1920, 1040, 4}, {1920, 1200, 4}, {2560, 1440, 5}, {3840, 2112, 8},
        {1366, 728, 2},   // 960 x 720 would leave no room for the title bar
        {1366, 768, 3},   {1024, 768, 3},  {800, 600, 2},   {640, 480, 1},   {639, 479, 1},
        {320, 200, 1},    {0, 0, 1},       {-5, -5, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(DefaultWindowScale(c.w, c.h), c.scale) << c.w << " x " << c.h;
}

TEST(WindowPicture, PictureAreaIsTheLargestCentred4To3) {
    struct Case {
        int w, h;
        PixelRect area;
    };
    // Fractions are dropped: for 333 x 250 the height is 333 * 3 / 4 = 249.75, so 249. Spare space
    // is halved, also rounding down: 1366 - 1024 = 342 puts the picture at x 171, while a single
    // spare pixel leaves it at 0. The zero and negative sizes give the default rectangle.
    const Case cases[] = {
        {1280, 960, {0, 0, 1280, 960}},   {320, 240, {0, 0, 320, 240}},
        {1000, 600, {100, 0, 800, 600}},  // bars left and right
        {600, 700, {0, 125, 600, 450}},   // bars above and below
        {1280, 1024, {0, 32, 1280, 960}}, {1366, 768, {171, 0, 1024, 768}},
        {641, 480, {0, 0, 640, 480}},     // the odd column stays black on the right
        {333, 250, {0, 0, 333, 249}},     {1, 1, {0, 0, 1, 0}},
        {0, 0, {}},                       {-4, 300, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(PictureArea(c.w, c.h), c.area) << c.w << " x " << c.h;
}

// The output lines that show frame line `i`, from a map's starts.
int BlockOf(const auto& starts, int i) { return starts[i + 1] - starts[i]; }

TEST(WindowPicture, ScaleMapShowsEveryFramePixelUnderTheCentreOfItsBlock) {
    // Each size leaves an area of at least 320 x 200. The last expectation needs that, because in
    // a smaller area some blocks would have no pixels.
    const std::pair<int, int> sizes[] = {{320, 240},  {640, 480},  {1280, 960}, {1600, 1200}, {1000, 600},
                                         {600, 700},  {1280, 1024}, {1366, 768}, {333, 250},   {7680, 4320}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const ScaleMap map = MakeScaleMap(w, h);
        EXPECT_EQ(map.area, PictureArea(w, h));
        // Starts count from the corner of the area, not of the window. One entry after the last
        // block closes it, so BlockOf also works for column 319 and row 199.
        EXPECT_EQ(map.columnStart[0], 0);
        EXPECT_EQ(map.columnStart[320], map.area.w);
        EXPECT_EQ(map.rowStart[0], 0);
        EXPECT_EQ(map.rowStart[200], map.area.h);
        // blocks as even as the size allows: every one of the same width, or one more
        int narrowest = 1 << 30, widest = 0, lowest = 1 << 30, highest = 0;
        for (int x = 0; x < 320; ++x) {
            narrowest = std::min(narrowest, BlockOf(map.columnStart, x));
            widest = std::max(widest, BlockOf(map.columnStart, x));
            // where the screenshot check looks for frame column x
            const int probe = static_cast<int>((x + 0.5) * map.area.w / 320);
            // In a 1000 x 600 window a column is 800 / 320 = 2.5 pixels wide. Column 1 covers
            // pixels 2 to 4 and is sampled at 1.5 * 2.5 = 3.75, cut to 3, which is inside.
            EXPECT_GE(probe, map.columnStart[x]) << "column " << x;
            EXPECT_LT(probe, map.columnStart[x + 1]) << "column " << x;
        }
        for (int y = 0; y < 200; ++y) {
            lowest = std::min(lowest, BlockOf(map.rowStart, y));
            highest = std::max(highest, BlockOf(map.rowStart, y));
            const int probe = static_cast<int>((y + 0.5) * map.area.h / 200);
            EXPECT_GE(probe, map.rowStart[y]) << "row " << y;
            EXPECT_LT(probe, map.rowStart[y + 1]) << "row " << y;
        }
        EXPECT_LE(widest - narrowest, 1);
        EXPECT_LE(highest - lowest, 1);
        EXPECT_GE(narrowest, 1);
    }
}

// With 200 rows in 240k lines a row averages 1.2k lines, which need not be whole, while five rows
// are exactly 6k. At k = 1 one row in each five has to be two lines tall.
TEST(WindowPicture, WholeMultiplesOf320x240GiveSquareColumnsAndRowsOneAndAFifthAsTall) {
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE("scale " + std::to_string(k));
        const ScaleMap map = MakeScaleMap(320 * k, 240 * k);
        for (int x = 0; x < 320; ++x) ASSERT_EQ(BlockOf(map.columnStart, x), k) << "column " << x;
        // five frame rows always take six times k output rows
        for (int y = 0; y < 200; y += 5) ASSERT_EQ(map.rowStart[y + 5] - map.rowStart[y], 6 * k) << "row " << y;
    }
    // Scale 5 is the one in the range above where a single row comes out whole: 5 * 1.2 = 6.
    const ScaleMap five = MakeScaleMap(1600, 1200);
    for (int y = 0; y < 200; ++y) ASSERT_EQ(BlockOf(five.rowStart, y), 6) << "row " << y;
}

TEST(WindowPicture, FrameRectanglesMapToTheOutputPixelsThatShowThem) {
    struct Case {
        int w, h;
        PixelRect source, out;
    };
    // Block edges fall on the nearest whole pixel, an exact half going down. At 4.8 lines a row,
    // row 24 starts at 115.2, so 115, and 115 - 96 gives the height 19; row 1 starts at 5. At 2.5
    // columns a pixel, column 1 starts at 2 and column 2 at 5. Sources are cut to the frame first,
    // and whatever shows no pixel gives the default rectangle.
    const Case cases[] = {
        {1280, 960, {0, 0, 320, 200}, {0, 0, 1280, 960}},
        {1280, 960, {10, 20, 3, 4}, {40, 96, 12, 19}},  // rows 20..23 take output rows 96..114
        {1280, 960, {319, 199, 1, 1}, {1276, 955, 4, 5}},
        {1000, 600, {0, 0, 1, 1}, {100, 0, 2, 3}},       // 2.5 columns a pixel: 2, 3, 2, 3, ...
        {1000, 600, {1, 0, 1, 1}, {102, 0, 3, 3}},
        {1000, 600, {0, 0, 320, 200}, {100, 0, 800, 600}},
        {1280, 1024, {0, 0, 320, 1}, {0, 32, 1280, 5}},  // below the top bar
        {1280, 960, {-5, -5, 10, 10}, {0, 0, 20, 24}},   // cut to the frame
        {1280, 960, {315, 195, 50, 50}, {1260, 936, 20, 24}},
        {1280, 960, {320, 0, 5, 5}, {}},
        {1280, 960, {0, 200, 5, 5}, {}},
        {1280, 960, {3, 3, 0, 5}, {}},
        {160, 120, {0, 0, 1, 1}, {}},                    // a frame column too small to show
        {160, 120, {1, 0, 1, 1}, {0, 0, 1, 1}},
        {0, 0, {0, 0, 320, 200}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapToOutput(MakeScaleMap(c.w, c.h), c.source), c.out)
            << c.w << " x " << c.h << ", source " << c.source.x << " " << c.source.y << " " << c.source.w << " "
            << c.source.h;
    }
}

// Changed rows that lie close together share one rectangle, which reaches from the leftmost to the
// rightmost change in the whole band. The rectangles are expected from top to bottom.
TEST(WindowPicture, ChangedRectanglesAreBandsOfChangedRows) {
    struct Change {
        int x, y;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
        std::vector<PixelRect> rects;
    };
    // Up to `gap` unchanged rows are bridged. Changes in rows 10 and 11 + gap have exactly that
    // many between them and join into gap + 2 rows; one row further apart they split. The ball in
    // the last case changes only rows 150 and 157, so it stays whole only if the gap is at least
    // 6.
    const int gap = kChangedRowGap;
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one pixel", {{5, 7}}, {{5, 7, 1, 1}}},
        {"first and last pixel", {{0, 0}, {319, 199}}, {{0, 0, 1, 1}, {319, 199, 1, 1}}},
        {"one row, two ends", {{3, 50}, {300, 50}}, {{3, 50, 298, 1}}},
        {"a band as wide as all its rows", {{40, 10}, {20, 12}, {60, 11}}, {{20, 10, 41, 3}}},
        {"unchanged rows inside a band", {{8, 10}, {9, 11 + gap}}, {{8, 10, 2, gap + 2}}},
        {"one more and two bands", {{8, 10}, {9, 12 + gap}}, {{8, 10, 1, 1}, {9, 12 + gap, 1, 1}}},
        {"ticker and a ball", {{0, 0}, {319, 5}, {0, 10}, {200, 15}, {319, 19}, {100, 150}, {107, 157}},
         {{0, 0, 320, 20}, {100, 150, 8, 8}}},
    };
    for (const Case& c : cases) {
        FrameBuffer before = probe::TestFrame();
        FrameBuffer after = before;
        // Flipping a bit changes the pixel whatever its value was. A position listed twice in one
        // case would flip back and count as unchanged.
        for (const Change& change : c.changes) after.pixels[static_cast<std::size_t>(change.y) * 320 + change.x] ^= 0x80;
        std::vector<PixelRect> rects = {{1, 2, 3, 4}};  // whatever was there before goes
        FindChangedRects(before, after, rects);
        EXPECT_EQ(rects, c.rects) << c.name;
    }
    // One rectangle for the whole frame is expected, so the test frame must differ from a default
    // buffer in the first and last rows and in both edge columns.
    FrameBuffer black;
    std::vector<PixelRect> rects;
    FindChangedRects(black, probe::TestFrame(), rects);
    EXPECT_EQ(rects, (std::vector<PixelRect>{{0, 0, 320, 200}}));
}

// An output of `w` x `h` pixels, rows of `pitch` pixels, filled with a mark
// that no colour has.
struct Output {
    // Rows start `pitch` pixels apart. A pitch above `w` leaves padding at the end of each row,
    // where stray writes would show.
    int w, h, pitch;
    std::vector<std::uint32_t> pixels;
    Output(int width, int height, int rowPitch)
        : w(width), h(height), pitch(rowPitch), pixels(static_cast<std::size_t>(rowPitch) * height, 0xDEADBEEFu) {}
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * pitch + x]; }
};

// The colours as distinct numbers, so every wrong index shows.
std::array<std::uint32_t, 256> Colours() {
    std::array<std::uint32_t, 256> colours{};
    // Entry 1 is 0x01123401 and entry 222 is 0xDE1234DE. The top byte is the index itself, so no
    // two entries match, and none equals the mark in Output.
    for (int i = 0; i < 256; ++i) colours[i] = 0x01000000u * static_cast<std::uint32_t>(i) + 0x00123400u + i;
    return colours;
}

// Which frame line an output line shows, read from the map's starts.
int SourceOf(const auto& starts, int line) {
    int i = 0;
    while (starts[i + 1] <= line) ++i;
    return i;
}

TEST(WindowPicture, ScaleFrameDrawsJustTheRectangleThroughTheColours) {
    const auto colours = Colours();
    const FrameBuffer frame = probe::TestFrame();
    struct Case {
        int w, h, pitch;
        PixelRect source;
    };
    const Case cases[] = {
        {1280, 960, 1280, {0, 0, 320, 200}}, {1280, 960, 1296, {137, 89, 45, 23}},
        {1000, 600, 1000, {0, 0, 320, 200}}, {600, 700, 608, {300, 180, 40, 40}},
        {333, 250, 340, {-10, 0, 20, 200}},  {1280, 1024, 1280, {5, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " source " + std::to_string(c.source.x) +
                     " " + std::to_string(c.source.y));
        const ScaleMap map = MakeScaleMap(c.w, c.h);
        const PixelRect out = MapToOutput(map, c.source);
        // Without a visible rectangle the loops below would only prove that nothing was drawn.
        ASSERT_GT(out.w, 0);
        Output output(c.w, c.h, c.pitch);
        ScaleFrame(frame, c.source, map, colours, output.pixels.data(), output.pitch);
        for (int y = 0; y < c.h; ++y) {
            // Runs to the pitch rather than the width, so the padding is checked as well.
            for (int x = 0; x < c.pitch; ++x) {
                const bool inside = x >= out.x && x < out.x + out.w && y >= out.y && y < out.y + out.h;
                std::uint32_t want = 0xDEADBEEFu;
                if (inside) {
                    // `out` is in window pixels but the starts count from the area. In the 1000 x
                    // 600 window, x 102 is area pixel 2 and so shows frame column 1.
                    const int fx = SourceOf(map.columnStart, x - map.area.x);
                    const int fy = SourceOf(map.rowStart, y - map.area.y);
                    want = colours[frame.pixels[static_cast<std::size_t>(fy) * 320 + fx]];
                }
                ASSERT_EQ(output.At(x, y), want) << "at " << x << ", " << y << (inside ? " inside" : " outside");
            }
        }
    }
}

// What the window does on every Present: only the changed bands drawn over
// the picture before. It must end with the picture a whole redraw gives.
TEST(WindowPicture, ChangedBandsDrawnOverTheLastPictureGiveTheNewOne) {
    const auto colours = Colours();
    // A fixed seed, so that a failing frame number can be reached again.
    std::mt19937 random(7);
    FrameBuffer before = probe::TestFrame();
    for (const auto& [w, h] : {std::pair{1280, 960}, std::pair{1000, 600}, std::pair{333, 250}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const ScaleMap map = MakeScaleMap(w, h);
        Output shown(w, h, w);
        // `before` carries over from one size to the next, so each output starts from a whole
        // drawing of the current frame.
        ScaleFrame(before, {0, 0, 320, 200}, map, colours, shown.pixels.data(), w);
        std::vector<PixelRect> rects;
        for (int frameNo = 0; frameNo < 20; ++frameNo) {
            FrameBuffer after = before;
            // a few balls moved and the odd lone pixel
            for (int ball = 0; ball < 4; ++ball) {
                // Corners range from -5 to 324 and from -5 to 204, so some balls hang over an edge
                // and PutPixel gets positions outside the frame.
                const int bx = static_cast<int>(random() % 330) - 5, by = static_cast<int>(random() % 210) - 5;
                for (int y = by; y < by + 8; ++y) {
                    for (int x = bx; x < bx + 8; ++x) PutPixel(after, x, y, static_cast<std::uint8_t>(random()));
                }
            }
            PutPixel(after, static_cast<int>(random() % 320), static_cast<int>(random() % 200), 200);
            FindChangedRects(before, after, rects);
            for (const PixelRect& rect : rects) ScaleFrame(after, rect, map, colours, shown.pixels.data(), w);
            Output whole(w, h, w);
            ScaleFrame(after, {0, 0, 320, 200}, map, colours, whole.pixels.data(), w);
            ASSERT_EQ(shown.pixels, whole.pixels) << "frame " << frameNo;
            // `shown` is not redrawn in between, so a band missed in one frame can still surface
            // in a later comparison.
            before = after;
        }
    }
}

TEST(WindowPicture, PaletteBecomesOpaqueArgb) {
    std::array<Rgb, 256> palette{};
    for (int i = 0; i < 256; ++i) {
        // The channels follow different rules, so swapped ones show: entry 1 is red 1, green 254,
        // blue 7, which packs to 0xFF01FE07.
        palette[i] = Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>(i * 7)};
    }
    const auto argb = PaletteToArgb(palette);
    EXPECT_EQ(argb[0], 0xFF00FF00u);
    EXPECT_EQ(argb[1], 0xFF01FE07u);
    EXPECT_EQ(argb[255], 0xFFFF00F9u);  // blue 255 * 7 keeps its low byte
}

// A screenshot drawn as the window should show the test frame: nearest
// neighbour into the 4:3 area, black around it.
probe::Image Screenshot(int screenW, int screenH, probe::Rect window, int shiftX,
                        const std::array<std::uint32_t, 256>& argb) {
    probe::Image shot;
    shot.width = screenW;
    shot.height = screenH;
    shot.rgb.assign(static_cast<std::size_t>(screenW) * screenH * 3, 0);
    const FrameBuffer frame = probe::TestFrame();
    const probe::Rect area = probe::PictureArea(window.w, window.h);
    for (int y = 0; y < area.h; ++y) {
        for (int x = 0; x < area.w; ++x) {
            // Goes from output pixel to frame pixel, independently of ScaleMap, and the two may
            // differ at block edges: output column 2 of 800 shows frame column 0 here but 1 in the
            // map. At block centres they agree, as with column 3, which shows 1 in both.
            const int fx = x * 320 / area.w, fy = y * 200 / area.h;
            const std::uint32_t c = argb[frame.pixels[static_cast<std::size_t>(fy) * 320 + fx]];
            const int sx = window.x + area.x + x + shiftX, sy = window.y + area.y + y;
            // Only columns are cut to the screen. The caller has to choose a window whose picture
            // rows all fit.
            if (sx < 0 || sx >= screenW) continue;
            std::uint8_t* p = &shot.rgb[(static_cast<std::size_t>(sy) * screenW + sx) * 3];
            p[0] = static_cast<std::uint8_t>(c >> 16);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c);
        }
    }
    return shot;
}

TEST(WindowPicture, ScreenshotCheckFindsAShiftedPicture) {
    std::array<Rgb, 256> palette{};
    for (int i = 0; i < 256; ++i) {
        // Red alone tells the entries apart, and entry 0 gets blue 1, so no colour of the picture
        // equals the black around it.
        palette[i] = Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i * 5 + 1)};
    }
    const auto argb = PaletteToArgb(palette);
    const probe::Rect window{40, 30, 1000, 600};  // letterboxed: 800 x 600 at x 100
    const probe::Rect area = probe::PictureArea(window.w, window.h);
    EXPECT_EQ(area.x, 100);
    EXPECT_EQ(area.w, 800);
    EXPECT_EQ(area.h, 600);

    const auto good = probe::CheckPicture(Screenshot(1280, 1024, window, 0, argb), window, probe::TestFrame(), argb);
    EXPECT_EQ(good.wrongPixels, 0) << good.firstWrong;
    EXPECT_EQ(good.strayOutside, 0);
    // The found rectangle is relative to the window: 100 here, not the 140 it has on the screen.
    EXPECT_EQ(good.found.x, area.x);
    EXPECT_EQ(good.found.w, area.w);
    EXPECT_EQ(good.found.h, area.h);
    EXPECT_EQ(good.distinctColours, 256);

    // Three pixels are more than the 2.5 of one column, so block centres now show a neighbouring
    // column, and the last three picture columns land in the right bar.
    const auto shifted = probe::CheckPicture(Screenshot(1280, 1024, window, 3, argb), window, probe::TestFrame(), argb);
    EXPECT_GT(shifted.wrongPixels, 1000);
    EXPECT_GT(shifted.strayOutside, 0);
}

}  // namespace
}  // namespace kivo
