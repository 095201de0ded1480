// The window's picture arithmetic: its first size, the whole-pixel upscale,
// the palette into ARGB pixels, and the screenshot check the end-to-end
// scripts rely on.
#include <gtest/gtest.h>

#include "platform/sdl_window.hpp"
#include "probe_tools.hpp"

namespace kivo {
namespace {

// Each step of the scale adds 320 x 240 pixels. 1920 x 1200 stays at 4 because 5 x 240 would take
// all 1200 rows and leave none for a title bar. Tiny, zero and negative sizes still give 1.
TEST(WindowPicture, DefaultScaleFitsTheUsableScreen) {
    struct Case {
        int w, h, scale;
    };
    const Case cases[] = {
        {1280, 1024, 4},  // 1280 x 960 and a title bar
        {1920, 1080, 4},  {1920, 1040, 4}, {1920, 1200, 4}, {2560, 1440, 5}, {3840, 2112, 8},
        {1366, 728, 2},   // 960 x 720 would leave no room for the title bar
        {1366, 768, 3},   {1024, 768, 3},  {800, 600, 2},   {640, 480, 1},   {639, 479, 1},
        {320, 200, 1},    {0, 0, 1},       {-5, -5, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(DefaultWindowScale(c.w, c.h), c.scale) << c.w << " x " << c.h;
}

// The expected factor is the smallest whole number whose 320 x 200 multiple covers the 4:3 area,
// held between 1 and max. For 640 x 480, 2 covers the width but only 400 rows, so 3 is needed.
TEST(WindowPicture, UpscaleCoversTheShownArea) {
    struct Case {
        int w, h, max, factor;
    };
    const Case cases[] = {
        {1280, 960, 8, 5},  // 960 rows need 5 x 200
        {320, 240, 8, 2},   {640, 480, 8, 3},   {960, 720, 8, 4},
        {1000, 600, 8, 3},  // letterboxed: an 800 x 600 area
        {2000, 600, 8, 3},  {600, 2000, 8, 3},  // 600 x 450 across a tall window
        {7680, 4320, 8, 8}, {7680, 4320, 4, 4}, {1, 1, 8, 1},
        {0, 0, 8, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(UpscaleFactor(c.w, c.h, c.max), c.factor) << c.w << " x " << c.h;
}

TEST(WindowPicture, PaletteBecomesOpaqueArgb) {
    std::array<Rgb, 256> palette{};
    for (int i = 0; i < 256; ++i) {
        // Red rises while green falls, so swapped channels cannot go unnoticed.
        palette[i] = Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>(i * 7)};
    }
    const auto argb = PaletteToArgb(palette);
    EXPECT_EQ(argb[0], 0xFF00FF00u);
    EXPECT_EQ(argb[1], 0xFF01FE07u);
    EXPECT_EQ(argb[255], 0xFFFF00F9u);  // blue 255 * 7 keeps its low byte
}

TEST(WindowPicture, FrameConvertsThroughThePaletteIntoPitchedRows) {
    std::array<Rgb, 256> palette{};
    for (int i = 0; i < 256; ++i) palette[i] = Rgb{static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(~i)};
    const auto argb = PaletteToArgb(palette);
    FrameBuffer frame;
    // The i / 320 term makes each row start 193 further on modulo 256, so no two of the 200 rows
    // are alike and a wrong row offset shows. Without it the rows would repeat every four.
    for (std::size_t i = 0; i < kFrameBytes; ++i) frame.pixels[i] = static_cast<std::uint8_t>(i * 31 + i / 320);
    constexpr int kPitch = 336;  // a texture row may be longer than 320 pixels
    // The filler's top byte is not FF, so it cannot be mistaken for an opaque converted pixel.
    std::vector<std::uint32_t> dest(static_cast<std::size_t>(kPitch) * 200, 0x12345678u);
    ConvertFrame(frame, argb, dest.data(), kPitch);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < kPitch; ++x) {
            const std::uint32_t got = dest[static_cast<std::size_t>(y) * kPitch + x];
            if (x < 320) {
                ASSERT_EQ(got, argb[frame.pixels[static_cast<std::size_t>(y) * 320 + x]]) << x << ", " << y;
            } else {
                ASSERT_EQ(got, 0x12345678u) << "padding touched at " << x << ", " << y;
            }
        }
    }
}

// A screenshot drawn as the window should show the test frame: nearest
// neighbour into the 4:3 area, black around it.
probe::Image Screenshot(int screenW, int screenH, probe::Rect window, int shiftX,
                        const std::array<std::uint32_t, 256>& argb) {
    probe::Image shot;
    shot.width = screenW;
    shot.height = screenH;
    // Zero bytes are black, which leaves the bars around the picture already drawn.
    shot.rgb.assign(static_cast<std::size_t>(screenW) * screenH * 3, 0);
    const FrameBuffer frame = probe::TestFrame();
    const probe::Rect area = probe::PictureArea(window.w, window.h);
    for (int y = 0; y < area.h; ++y) {
        for (int x = 0; x < area.w; ++x) {
            // Whole-number division picks the source pixel: in an area 800 wide, columns 0 to 2
            // show frame column 0 and column 3 shows frame column 1.
            const int fx = x * 320 / area.w, fy = y * 200 / area.h;
            const std::uint32_t c = argb[frame.pixels[static_cast<std::size_t>(fy) * 320 + fx]];
            const int sx = window.x + area.x + x + shiftX, sy = window.y + area.y + y;
            // Only columns can be pushed off the screen by shiftX; rows are not checked, so the
            // window must fit the screen's height.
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
        // Red equals the index, so all 256 colours differ, and the + 1 in blue keeps colour 0 from
        // being black. CheckPicture takes black for bar, so a black entry would upset the extent
        // it finds.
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
    EXPECT_EQ(good.found.x, area.x);
    EXPECT_EQ(good.found.w, area.w);
    EXPECT_EQ(good.found.h, area.h);
    // Holds only because the test frame uses every palette index.
    EXPECT_EQ(good.distinctColours, 256);

    // Three screen pixels are 1.2 frame pixels at this size, so the first column of each 10-pixel
    // block shows its left neighbour's colour: 31 block edges over nearly 200 rows, far above
    // 1000. The picture's last three columns land in the right bar and count as stray.
    const auto shifted = probe::CheckPicture(Screenshot(1280, 1024, window, 3, argb), window, probe::TestFrame(), argb);
    EXPECT_GT(shifted.wrongPixels, 1000);
    EXPECT_GT(shifted.strayOutside, 0);
}

}  // namespace
}  // namespace kivo
