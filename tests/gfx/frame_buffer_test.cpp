// The frame buffer's primitives and the VGA default palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <cstdint>
#include <vector>

#include "gfx/frame_buffer.hpp"
#include "gfx/palette.hpp"

namespace kivo {
namespace {

// A frame between two fenced areas: a write past either end of the frame lands
// in a fence, so even a build without sanitizers notices it.
struct Fenced {
    // The members lie in memory in the order they are declared, which puts the frame between the
    // fences. Each fence is 4096 bytes, more than 12 rows of 320.
    std::array<std::uint8_t, 4096> before{};
    FrameBuffer frame;
    std::array<std::uint8_t, 4096> after{};
    // The fences start as zeros, so only nonzero writes leave a trace; the tests therefore draw
    // with nonzero colours.
    bool FencesIntact() const {
        for (std::uint8_t b : before) if (b != 0) return false;
        for (std::uint8_t b : after) if (b != 0) return false;
        return true;
    }
};

// Shows that nothing was drawn beyond the pixels a test names. Used on a new frame, it relies on
// FrameBuffer starting out as zeros.
int CountNonZero(const FrameBuffer& frame) {
    int n = 0;
    for (std::uint8_t p : frame.pixels) n += p != 0;
    return n;
}

TEST(FrameBufferTest, ClearFrameZeroesEveryByte) {
    FrameBuffer frame;
    // Starts from a frame with no zero byte, so a byte that ClearFrame missed would be counted.
    frame.pixels.fill(0xAB);
    ClearFrame(frame);
    EXPECT_EQ(CountNonZero(frame), 0);
}

TEST(FrameBufferTest, PutPixelReachesTheFirstAndLastByte) {
    FrameBuffer frame;
    PutPixel(frame, 0, 0, 7);
    // A pixel is byte y * 320 + x, so this one is 199 * 320 + 319 = 63999, the last. The next two
    // are neighbours in memory, bytes 319 and 320, though they stand at opposite ends of two rows;
    // a wrong row width would move the second.
    PutPixel(frame, 319, 199, 9);
    PutPixel(frame, 319, 0, 3);
    PutPixel(frame, 0, 1, 4);
    EXPECT_EQ(frame.pixels[0], 7);
    EXPECT_EQ(frame.pixels[63999], 9);
    EXPECT_EQ(frame.pixels[319], 3);
    EXPECT_EQ(frame.pixels[320], 4);
    EXPECT_EQ(CountNonZero(frame), 4);
}

TEST(FrameBufferTest, PutPixelDropsEveryPixelOutsideTheFrame) {
    // Several points would land inside the buffer if only the offset were checked: (320, 0) is
    // byte 320, (-320, 1) is byte 0 and (63999, 0) is the last byte. So x and y must each be
    // tested against their own range, and before the multiplication, which could overflow for the
    // INT_MIN and INT_MAX rows.
    const int points[][2] = {{-1, 0},       {320, 0},      {0, -1},       {0, 200},     {-1, -1},
                             {320, 200},    {INT_MIN, 0},  {INT_MAX, 0},  {0, INT_MIN}, {0, INT_MAX},
                             {-320, 1},     {100000, 5},   {5, 64000},    {63999, 0},   {INT_MIN, INT_MIN}};
    auto fenced = std::make_unique<Fenced>();
    // All points go to the same frame in a visible colour, and one check at the end covers them.
    for (const auto& p : points) PutPixel(fenced->frame, p[0], p[1], 15);
    EXPECT_EQ(CountNonZero(fenced->frame), 0);
    EXPECT_TRUE(fenced->FencesIntact());
}

TEST(FrameBufferTest, BlitOfA16By16CellTouchesOnlyItsRectangle) {
    std::vector<std::uint8_t> cell(256, 5);
    FrameBuffer frame;
    Blit(frame, 0, 0, cell.data(), 16, 16);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Every pixel of the frame is checked, so a cell drawn too wide, too tall or in the
            // wrong place is reported at its first wrong pixel.
            ASSERT_EQ(frame.pixels[static_cast<std::size_t>(y * 320 + x)], (x < 16 && y < 16) ? 5 : 0)
                << "at " << x << "," << y;
        }
    }
}

TEST(FrameBufferTest, BlitLeavesThePictureUnderZeroBytes) {
    FrameBuffer frame;
    // A nonzero ground tells a skipped byte from a written zero: on a black frame both would look
    // alike.
    frame.pixels.fill(8);
    const std::vector<std::uint8_t> blank(100, 0);
    Blit(frame, 40, 40, blank.data(), 10, 10);
    for (std::uint8_t p : frame.pixels) ASSERT_EQ(p, 8);

    // A source with a hole: the frame shows through where the bytes are 0,
    // and the source is read row by row with a stride of its width.
    const std::uint8_t ring[] = {1, 2, 3,  //
                                 4, 0, 6,  //
                                 0, 0, 9,  //
                                 10, 11, 0};
    Blit(frame, 100, 50, ring, 3, 4);
    // The source with its zeros replaced by the ground colour 8. The fifth byte, row 1 column 1,
    // is such a hole.
    const std::uint8_t want[] = {1, 2, 3, 4, 8, 6, 8, 8, 9, 10, 11, 8};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(frame.pixels[static_cast<std::size_t>((50 + row) * 320 + 100 + col)], want[row * 3 + col])
                << "row " << row << " col " << col;
    // The columns directly left and right of the 3-wide picture, 99 and 103, must keep the ground.
    EXPECT_EQ(frame.pixels[50 * 320 + 99], 8);
    EXPECT_EQ(frame.pixels[50 * 320 + 103], 8);
}

// Across every edge and corner, at the ends of the int range and with
// degenerate sizes, Blit draws exactly the source's nonzero pixels that fall
// inside the frame.
TEST(FrameBufferTest, BlitClipsOnEverySide) {
    std::vector<std::uint8_t> source(12 * 7);
    // Every fifth byte is a hole and the others, 1 to 83, are all different, so a pixel taken from
    // the wrong source position shows up as a wrong colour.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i % 5 == 0 ? 0 : i);
    struct Case {
        int x, y, w, h;
    };
    // The first rows cut the 12 x 7 picture at an edge or corner: at (-11, -6) only its last byte,
    // 83, is left, at pixel (0, 0). At (319, 199) only its first byte is inside, and that is a
    // hole, so nothing is drawn. Others lie wholly outside; (-300, 100) would give offset 31700,
    // inside the buffer but in row 99. The last row has sizes of zero or less, which draw nothing.
    const Case cases[] = {
        {-5, 50, 12, 7},   {315, 50, 12, 7},  {50, -3, 12, 7},       {50, 196, 12, 7},      {-11, -6, 12, 7},
        {319, 199, 12, 7}, {-12, 50, 12, 7},  {320, 50, 12, 7},      {50, -7, 12, 7},       {50, 200, 12, 7},
        {-300, 100, 12, 7}, {INT_MAX, 0, 12, 7}, {INT_MIN, 0, 12, 7}, {0, INT_MAX, 12, 7}, {INT_MAX - 5, INT_MAX - 3, 12, 7},
        {0, 0, 0, 7},      {0, 0, 12, 0},     {10, 10, -12, 7},      {10, 10, 12, -7},
    };
    for (const Case& c : cases) {
        auto fenced = std::make_unique<Fenced>();
        FrameBuffer& frame = fenced->frame;
        Blit(frame, c.x, c.y, source.data(), c.w, c.h);
        EXPECT_TRUE(fenced->FencesIntact()) << "Blit at " << c.x << "," << c.y;
        FrameBuffer want;
        // A plain model of the rule to compare with: visit every source pixel and keep those
        // inside. The sums are 64-bit because INT_MAX + 11 does not fit an int. For a width or
        // height of zero or less the loops do not run, so the source is not indexed.
        for (std::int64_t row = 0; row < c.h; ++row) {
            for (std::int64_t col = 0; col < c.w; ++col) {
                const std::int64_t x = std::int64_t{c.x} + col;
                const std::int64_t y = std::int64_t{c.y} + row;
                const std::uint8_t byte = source[static_cast<std::size_t>(row * c.w + col)];
                if (byte != 0 && x >= 0 && x < 320 && y >= 0 && y < 200)
                    want.pixels[static_cast<std::size_t>(y * 320 + x)] = byte;
            }
        }
        // Comparing whole frames catches both missing pixels and extra ones.
        EXPECT_TRUE(frame.pixels == want.pixels) << "Blit at " << c.x << "," << c.y << " size " << c.w << "x" << c.h;
    }
}

TEST(FrameBufferTest, BlitOfNothingDrawsNothing) {
    FrameBuffer frame;
    // The size is a normal one, so it is the null source itself that must be accepted and ignored.
    Blit(frame, 0, 0, nullptr, 10, 10);
    EXPECT_EQ(CountNonZero(frame), 0);
}

bool Inside(const RowSpans& spans, int x, int y) {
    return x >= spans.left[static_cast<std::size_t>(y)] && x < spans.right[static_cast<std::size_t>(y)];
}

// What PutPixel and Blit draw lies inside the frame's drawn spans, clipped or
// not; ClearDrawn wipes exactly that and keeps it as damage until the frame
// is presented, and the damage then counts from that picture.
TEST(FrameBufferTest, DrawingRecordsItsDamageAndClearDrawnWipesIt) {
    std::vector<std::uint8_t> ball(12 * 7, 6);
    FrameBuffer frame;
    ClearFrame(frame);
    const std::uint64_t first = frame.damage.picture;
    MarkPresented(frame);
    EXPECT_TRUE(DamageFollows(frame, first));
    EXPECT_FALSE(DamageFollows(frame, 0));
    for (int y = 0; y < 200; ++y) ASSERT_FALSE(ChangedSpans(frame).Any(y));

    const int blits[][2] = {{-5, 50}, {315, 60}, {50, -3}, {100, 196}, {-11, -6}, {319, 199}, {INT_MIN, 0}};
    for (const auto& at : blits) Blit(frame, at[0], at[1], ball.data(), 12, 7);
    PutPixel(frame, 165, 120, 15);
    PutPixel(frame, 0, 0, 15);
    PutPixel(frame, -1, 5, 15);
    int drawn = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (frame.pixels[static_cast<std::size_t>(y * 320 + x)] == 0) continue;
            ++drawn;
            ASSERT_TRUE(Inside(frame.damage.drawn, x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(drawn, 183);  // the visible parts of the blits, and two pixels
    EXPECT_FALSE(frame.damage.drawn.Any(5 + 80));  // nothing went near row 85

    const RowSpans before = frame.damage.drawn;
    ClearDrawn(frame);
    EXPECT_EQ(CountNonZero(frame), 0);
    EXPECT_EQ(frame.damage.wiped.left, before.left);
    EXPECT_EQ(frame.damage.wiped.right, before.right);
    const std::uint64_t second = frame.damage.picture;
    MarkPresented(frame);
    EXPECT_TRUE(DamageFollows(frame, second));
    EXPECT_FALSE(DamageFollows(frame, first));
    for (int y = 0; y < 200; ++y) ASSERT_FALSE(frame.damage.wiped.Any(y));
}

// Blit and the fills draw what PutPixel draws pixel by pixel, with the same
// damage: images of every width up to three words, of runs of transparent and
// opaque bytes, clipped on each side; lines through and off the frame's edges.
TEST(FrameBufferTest, BlitAndFillsDrawWhatPutPixelDraws) {
    std::uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    const int places[][2] = {{0, 0}, {-3, 10}, {310, 20}, {100, -2}, {150, 195}, {-30, -30}, {313, 197}};
    for (int w = 1; w <= 24; ++w) {
        for (const auto& at : places) {
            std::vector<std::uint8_t> image(static_cast<std::size_t>(w) * 5);
            // runs of opaque and transparent bytes, so whole words of each come too
            for (std::size_t i = 0; i < image.size(); ++i)
                image[i] = (next() % 3 == 0) ? 0 : static_cast<std::uint8_t>(1 + next() % 255);
            if (w >= 16) std::fill_n(image.begin() + 8, 8, std::uint8_t{0});
            if (w >= 24) std::fill_n(image.begin() + 16, 8, std::uint8_t{9});
            FrameBuffer blitted;
            FrameBuffer put;
            for (std::size_t i = 0; i < kFrameBytes; i += 7) blitted.pixels[i] = put.pixels[i] = 3;
            Blit(blitted, at[0], at[1], image.data(), w, 5);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t c = image[static_cast<std::size_t>(y * w + x)];
                    if (c != 0) PutPixel(put, at[0] + x, at[1] + y, c);
                }
            ASSERT_EQ(blitted.pixels, put.pixels) << w << " at " << at[0] << "," << at[1];
        }
    }
    const int lines[][3] = {{18, 0, 320}, {0, -5, 7}, {199, 300, 400}, {-1, 0, 320}, {200, 0, 10}, {50, 9, 9}};
    for (const auto& l : lines) {
        FrameBuffer filled;
        FrameBuffer put;
        FillSpan(filled, l[0], l[1], l[2], 15);
        for (int x = l[1]; x < l[2]; ++x) PutPixel(put, x, l[0], 15);
        FillColumn(filled, l[0] + 100, l[1], l[2], 7);
        for (int y = l[1]; y < l[2]; ++y) PutPixel(put, l[0] + 100, y, 7);
        ASSERT_EQ(filled.pixels, put.pixels) << l[0] << " " << l[1] << " " << l[2];
        ASSERT_EQ(filled.damage.drawn.left, put.damage.drawn.left);
        ASSERT_EQ(filled.damage.drawn.right, put.damage.drawn.right);
    }
}

// The changed spans leave out what was wiped and drawn again as it stood, and
// hold what moved, what went and what came, from the first pixel to the last
// that changed in each row; through several clears between two pictures and
// a whole clear too.
TEST(FrameBufferTest, ChangedSpansAreExactlyWhatDiffersFromThePicturePresented) {
    // rows [recolourFrom, recolourTo) of the column take another colour; a
    // slanting line of a pixel a row, as an arm is, beside it
    const auto line = [](FrameBuffer& f, int recolourFrom = 0, int recolourTo = 0) {
        for (int y = 20; y < 200; ++y) PutPixel(f, 160, y, y >= recolourFrom && y < recolourTo ? 9 : 7);
        for (int x = 0; x < 320; ++x) PutPixel(f, x, 18, 7);
        for (int y = 1; y < 17; ++y) PutPixel(f, 250 + y, y, 5);
    };
    std::vector<std::uint8_t> ball(4 * 3, 12);
    ball[1] = 0;  // a transparent byte inside the ball's box
    struct Case {
        const char* name;
        int ballBefore;  // the ball's column in the picture presented (-1: none)
        int ballNow;     // and now
        int clears;      // ClearDrawn calls between the two pictures
        bool wholeClear;
        bool lineNow;
        int recolourFrom = 0;  // the line drawn again now with these rows recoloured
        int recolourTo = 0;
    };
    const Case cases[] = {
        {"still", 40, 40, 1, false, true},        {"moved", 40, 50, 1, false, true},
        {"overlapping", 40, 42, 1, false, true},  {"gone", 40, -1, 1, false, true},
        {"came", -1, 200, 1, false, true},        {"two clears", 40, 44, 2, false, true},
        {"whole clear", 40, 44, 1, true, true},   {"line gone", 40, 40, 1, false, false},
        {"through the line", 100, 158, 3, false, true},
        {"line recoloured", 40, 40, 1, false, true, 20, 200},
        {"a few rows of the line recoloured", 40, 44, 1, false, true, 97, 103},
        {"the line's last row recoloured", -1, -1, 1, false, true, 199, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameBuffer frame;
        line(frame);
        if (c.ballBefore >= 0) Blit(frame, c.ballBefore, 100, ball.data(), 4, 3);
        MarkPresented(frame);
        const FrameBuffer before = frame;
        for (int k = 0; k < c.clears; ++k) {
            ClearDrawn(frame);
            if (k + 1 < c.clears) Blit(frame, 10 + 30 * k, 60 + k, ball.data(), 4, 3);  // between, never shown
        }
        if (c.wholeClear) ClearFrame(frame);
        if (c.lineNow) line(frame, c.recolourFrom, c.recolourTo);
        if (c.ballNow >= 0) Blit(frame, c.ballNow, 100, ball.data(), 4, 3);
        const RowSpans spans = ChangedSpans(frame);
        for (int y = 0; y < 200; ++y) {
            int first = 320;
            int last = -1;
            for (int x = 0; x < 320; ++x) {
                const auto at = static_cast<std::size_t>(y * 320 + x);
                if (before.pixels[at] == frame.pixels[at]) continue;
                first = std::min(first, x);
                last = x;
            }
            if (last < 0) {
                ASSERT_FALSE(spans.Any(y)) << "row " << y;
            } else {
                ASSERT_EQ(spans.left[static_cast<std::size_t>(y)], first) << "row " << y;
                ASSERT_EQ(spans.right[static_cast<std::size_t>(y)], last + 1) << "row " << y;
            }
        }
    }
}

// Inside spans that hold every difference, ChangedRect finds the rectangle
// that comparing the whole pictures finds.
TEST(FrameBufferTest, ChangedRectWithinTheDamageIsTheWholeComparisonsRectangle) {
    struct Dot {
        int x, y;
    };
    const std::vector<std::vector<Dot>> cases = {
        {}, {{0, 0}}, {{319, 199}}, {{7, 3}, {8, 3}}, {{5, 10}, {300, 150}}, {{100, 20}, {9, 21}, {250, 180}},
        {{319, 0}, {0, 199}}, {{160, 100}, {161, 101}, {159, 102}},
    };
    for (const auto& dots : cases) {
        FrameBuffer a;
        FrameBuffer b;
        for (std::size_t i = 0; i < a.pixels.size(); ++i) a.pixels[i] = b.pixels[i] = static_cast<std::uint8_t>(i % 7);
        RowSpans within;
        for (const Dot& d : dots) {
            b.pixels[static_cast<std::size_t>(d.y * 320 + d.x)] = 200;
            // spans wider than the change, on either side
            within.Add(d.y, std::max(0, d.x - 13), std::min(320, d.x + 20));
        }
        within.Add(50, 0, 320);  // and an unchanged row
        const PictureRect whole = ChangedRect(a, b);
        const PictureRect inside = ChangedRect(a, b, &within);
        EXPECT_EQ(whole.left, inside.left);
        EXPECT_EQ(whole.top, inside.top);
        EXPECT_EQ(whole.width, inside.width);
        EXPECT_EQ(whole.height, inside.height);
        EXPECT_EQ(SameWithin(a, b, within), dots.empty());
    }
}

TEST(PaletteTest, WellKnownEntriesOfTheDefaultPalette) {
    struct Entry {
        int index;
        std::uint8_t r, g, b;
    };
    // The expected bytes are the six-bit levels of the VGA hardware widened to eight bits as v * 4
    // + v / 16. Level 42 gives 168 + 2 = 0xAA, level 28 gives 112 + 1 = 0x71 and level 63 gives
    // 252 + 3 = 0xFF.
    const Entry entries[] = {
        {0, 0x00, 0x00, 0x00},   {1, 0x00, 0x00, 0xAA},   {2, 0x00, 0xAA, 0x00},   {4, 0xAA, 0x00, 0x00},
        {6, 0xAA, 0x55, 0x00},   {7, 0xAA, 0xAA, 0xAA},   {8, 0x55, 0x55, 0x55},   {9, 0x55, 0x55, 0xFF},
        {14, 0xFF, 0xFF, 0x55},  {15, 0xFF, 0xFF, 0xFF},  {16, 0x00, 0x00, 0x00},  {17, 0x14, 0x14, 0x14},
        {24, 0x71, 0x71, 0x71},  {31, 0xFF, 0xFF, 0xFF},  {32, 0x00, 0x00, 0xFF},  {33, 0x41, 0x00, 0xFF},
        {40, 0xFF, 0x00, 0x00},  {42, 0xFF, 0x7D, 0x00},  {44, 0xFF, 0xFF, 0x00},  {48, 0x00, 0xFF, 0x00},
        {52, 0x00, 0xFF, 0xFF},  {55, 0x00, 0x41, 0xFF},  {56, 0x7D, 0x7D, 0xFF},  {68, 0xFF, 0xFF, 0x7D},
        {80, 0xB6, 0xB6, 0xFF},  {81, 0xC7, 0xB6, 0xFF},  {83, 0xEB, 0xB6, 0xFF},  {60, 0xFF, 0x7D, 0xFF},
        {100, 0xB6, 0xFF, 0xFF}, {92, 0xFF, 0xFF, 0xB6},  {104, 0x00, 0x00, 0x71}, {112, 0x71, 0x00, 0x00},
        {128, 0x38, 0x38, 0x71}, {152, 0x51, 0x51, 0x71}, {176, 0x00, 0x00, 0x41}, {184, 0x41, 0x00, 0x00},
        {200, 0x20, 0x20, 0x41}, {224, 0x2C, 0x2C, 0x41}, {247, 0x2C, 0x30, 0x41},
    };
    for (const Entry& e : entries) {
        const Rgb c = VgaPalette[static_cast<std::size_t>(e.index)];
        EXPECT_EQ(c.r, e.r) << "red of " << e.index;
        EXPECT_EQ(c.g, e.g) << "green of " << e.index;
        EXPECT_EQ(c.b, e.b) << "blue of " << e.index;
    }
    for (std::size_t i = 248; i < 256; ++i) {
        // The channels are added as ints, so the sum cannot wrap and is 0 only when all three are
        // 0.
        EXPECT_EQ(VgaPalette[i].r + VgaPalette[i].g + VgaPalette[i].b, 0) << i;
    }
}

}  // namespace
}  // namespace kivo
