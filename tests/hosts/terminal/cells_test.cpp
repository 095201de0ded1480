// The cell renderer: frames into half-block cells, fitted and centred, and
// only the changed cells on later frames.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx/scene.hpp"
#include "hosts/terminal/terminal_cells.hpp"
#include "support/screen_model.hpp"

namespace kivo {
namespace {

using test::ModelCell;
using test::ScreenModel;

constexpr std::uint8_t kBlue = 1;
constexpr std::uint8_t kGreen = 2;
constexpr std::uint8_t kRed = 4;
constexpr std::uint8_t kWhite = 15;

// The colours this test uses, with the VGA default palette's values; every
// other index is a grey of its own, so no two indices look alike.
std::array<Rgb, 256> TestPalette() {
    std::array<Rgb, 256> palette{};
    for (int i = 0; i < 256; ++i) palette[std::size_t(i)] = Rgb{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)};
    palette[0] = {0, 0, 0};
    palette[kBlue] = {0, 0, 170};
    palette[kGreen] = {0, 170, 0};
    palette[kRed] = {170, 0, 0};
    palette[kWhite] = {255, 255, 255};
    return palette;
}

void Set(FrameBuffer& frame, int x, int y, std::uint8_t colour) {
    frame.pixels[std::size_t(y * kScreenWidth + x)] = colour;
}

// The scene's thin parts: the top line at row 20 and the centre line at
// column 165, a 2 x 2 dot, and a filled block in the lower left quarter.
FrameBuffer KnownFrame() {
    FrameBuffer frame;
    for (int x = 0; x < 320; ++x) Set(frame, x, 20, kWhite);
    for (int y = 20; y < 200; ++y) Set(frame, 165, y, kWhite);
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < 160; ++x) Set(frame, x, y, kBlue);
    for (int y = 150; y < 152; ++y)
        for (int x = 250; x < 252; ++x) Set(frame, x, y, kRed);
    return frame;
}

std::string True(Rgb rgb) { return "2;" + std::to_string(rgb.r) + ";" + std::to_string(rgb.g) + ";" + std::to_string(rgb.b); }

ModelCell Half(const std::string& upper, const std::string& lower) {
    if (upper == lower) return ModelCell{" ", "default", lower};
    return ModelCell{"\xE2\x96\x80", upper, lower};
}

void ExpectNoFaults(const ScreenModel& model) {
    for (const auto& fault : model.faults) ADD_FAILURE() << fault;
}

// The known frame drawn afresh at 80 x 24 in 24-bit colour with `shapes`, as
// the model reads it, and its colours by name as the model writes them.
struct KnownFrameSeen {
    explicit KnownFrameSeen(CellShapes shapes) {
        CellRenderer renderer(CellColours::TrueColour, palette, shapes);
        model.Feed(renderer.Render(KnownFrame(), 80, 24));
        ExpectNoFaults(model);
    }
    const std::array<Rgb, 256> palette = TestPalette();
    ScreenModel model{80, 24};
    const std::string black = True(palette[0]), white = True(palette[kWhite]);
    const std::string blue = True(palette[kBlue]), red = True(palette[kRed]);
};

TEST(FitPicture, LargestFourToThreePictureCentred) {
    struct Case {
        int columns, rows;
        CellPicture expected;
    };
    const Case cases[] = {
        {80, 24, {8, 0, 64, 24}},     // height-bound: 64 x 48 samples
        {200, 60, {20, 0, 160, 60}},  // 160 x 120 samples
        {80, 25, {6, 0, 67, 25}},     // 8 x 25 / 3 = 66.7 rounds to 67
        {80, 50, {0, 10, 80, 30}},    // width-bound: 80 x 3 / 8 = 30 rows
        {16, 6, {0, 0, 16, 6}},
        {1, 1, {0, 0, 1, 1}},
        {0, -3, {0, 0, 1, 1}},        // an unknown size draws one cell, never fails
        {2000, 1000, {600, 350, 800, 300}},  // no bigger than three samples a pixel
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitPicture(c.columns, c.rows), c.expected) << c.columns << "x" << c.rows;
    }
}

TEST(CellRenderer, KnownFrameAt80x24InTrueColour) {
    const KnownFrameSeen seen(CellShapes::HalfBlocks);
    const ScreenModel& model = seen.model;
    EXPECT_EQ(model.clears, 1);
    // every cell once, the margins beside the picture black as its screen
    EXPECT_EQ(model.written, 80 * 24);

    const std::string &black = seen.black, &white = seen.white, &blue = seen.blue, &red = seen.red;
    // 64 x 48 samples of 5 x 4.17 pixels; sample row j starts at pixel row 25j/6
    auto expected = [&](int c, int r) {
        if (r == 2) return Half(black, white);  // rows 16-19 over rows 20-24: the top line
        if (c == 33 && r > 2) return Half(white, white);  // columns 165-169: the centre line
        if (c < 32 && r >= 12) return Half(blue, blue);  // from row 100 down
        if (c == 50 && r == 18) return Half(red, black);  // rows 150-154 hold the dot
        return Half(black, black);
    };
    for (int r = 0; r < 24; ++r) {
        for (int c = 0; c < 80; ++c) {
            const bool inside = c >= 8 && c < 72;
            const ModelCell want = inside ? expected(c - 8, r) : Half(black, black);
            ASSERT_EQ(model.At(c, r), want) << "cell " << c << "," << r << " (" << model.At(c, r).fg << " / "
                                            << model.At(c, r).bg << ")";
        }
    }
}

TEST(CellRenderer, KnownFrameAt200x60In256Colours) {
    CellRenderer renderer(CellColours::Xterm256, TestPalette());
    ScreenModel model(200, 60);
    model.Feed(renderer.Render(KnownFrame(), 200, 60));
    ExpectNoFaults(model);
    EXPECT_EQ(model.written, 200 * 60);  // the picture and its black margins

    // the xterm palette's nearest: black 16, white 231, blue 19, red 124
    const std::string black = "5;16", white = "5;231", blue = "5;19", red = "5;124";
    // 160 x 120 samples of 2 x 1.67 pixels; sample row j starts at pixel row 5j/3
    auto expected = [&](int c, int r) {
        if (c == 82 && r >= 6) return Half(white, white);  // columns 164-165
        if (r == 6) return Half(white, black);  // row 20 alone, then rows 21-22
        if (c < 80 && r >= 30) return Half(blue, blue);
        if (c == 125 && r == 45) return Half(red, red);  // row 150, then rows 151-152
        return Half(black, black);
    };
    for (int r = 0; r < 60; ++r) {
        for (int c = 0; c < 200; ++c) {
            const bool inside = c >= 20 && c < 180;
            const ModelCell want = inside ? expected(c - 20, r) : Half(black, black);
            ASSERT_EQ(model.At(c, r), want) << "cell " << c << "," << r;
        }
    }
}

// Around the picture the screen is black, as the picture's own screen is,
// never the terminal's own background (white in some): above and below a
// picture the width bounds, and beside one the height bounds, also after a
// block character in the last column was written again.
TEST(CellRenderer, TheMarginsAreBlack) {
    const std::array<Rgb, 256> palette = TestPalette();
    const std::string black = True(palette[0]);
    for (const auto& [columns, rows] : {std::pair{80, 50}, std::pair{100, 30}, std::pair{7, 40}}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        CellRenderer renderer(CellColours::TrueColour, palette);
        ScreenModel model(columns, rows);
        FrameBuffer frame = KnownFrame();
        model.Feed(renderer.Render(frame, columns, rows));
        const CellPicture picture = renderer.Picture();
        // the right edge lit, and then dark again
        for (const std::uint8_t colour : {kWhite, std::uint8_t{0}}) {
            for (int y = 0; y < 200; ++y) Set(frame, 319, y, colour);
            model.Feed(renderer.Render(frame, columns, rows));
            ExpectNoFaults(model);
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    const bool inside = c >= picture.left && c < picture.left + picture.columns && r >= picture.top &&
                                        r < picture.top + picture.rows;
                    if (!inside) {
                        ASSERT_EQ(model.At(c, r), Half(black, black)) << "cell " << c << "," << r;
                    }
                }
            }
        }
    }
}

TEST(CellRenderer, ThinLinesAndDotsSurviveATinyTerminal) {
    const auto palette = TestPalette();
    CellRenderer renderer(CellColours::TrueColour, palette);
    FrameBuffer frame;
    for (int x = 0; x < 320; ++x) Set(frame, x, 20, kWhite);
    for (int y = 183; y < 185; ++y)
        for (int x = 165; x < 167; ++x) Set(frame, x, y, kWhite);
    // a sprite-sized patch where green outnumbers red: the block shows green
    for (int y = 60; y < 70; ++y)
        for (int x = 40; x < 50; ++x) Set(frame, x, y, y < 63 ? kRed : kGreen);
    ScreenModel model(16, 6);
    model.Feed(renderer.Render(frame, 16, 6));
    ExpectNoFaults(model);
    // 16 x 12 samples of 20 x 16.7 pixels
    const std::string black = True(palette[0]), white = True(palette[kWhite]), green = True(palette[kGreen]);
    EXPECT_EQ(model.At(0, 0), Half(black, white));
    EXPECT_EQ(model.At(15, 0), Half(black, white));
    EXPECT_EQ(model.At(8, 5), Half(black, white));  // the dot, in rows 183-199
    EXPECT_EQ(model.At(2, 1), Half(black, green));  // rows 50-66 of columns 40-59
    EXPECT_EQ(model.At(7, 5), Half(black, black));
}

TEST(CellRenderer, LaterFramesWriteOnlyTheChangedCells) {
    CellRenderer renderer(CellColours::TrueColour, TestPalette());
    ScreenModel model(80, 24);
    FrameBuffer frame = KnownFrame();
    model.Feed(renderer.Render(frame, 80, 24));

    EXPECT_EQ(renderer.Render(frame, 80, 24), "") << "an unchanged frame writes nothing";

    // one pixel in sample (60, 14): the upper half of cell (60, 7), written
    // with the blanks beside it (what a glyph reaches into them is painted over)
    Set(frame, 300, 60, kGreen);
    const std::string bytes = renderer.Render(frame, 80, 24);
    model.Feed(bytes);
    ExpectNoFaults(model);
    EXPECT_EQ(model.clears, 0);
    EXPECT_EQ(model.written, 3);
    EXPECT_EQ(model.moves, 1);
    EXPECT_EQ(model.colourChanges, 2);  // the green, then black for the blank after it
    EXPECT_LT(bytes.size(), 48u);

    // what the terminal shows equals a fresh picture of the new frame
    CellRenderer fresh(CellColours::TrueColour, TestPalette());
    ScreenModel expected(80, 24);
    expected.Feed(fresh.Render(frame, 80, 24));
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 80; ++c) ASSERT_EQ(model.At(c, r), expected.At(c, r)) << c << "," << r;

    // two changes on one row, each with its neighbours: the second is reached
    // by a move right, no colour repeated
    Set(frame, 300, 60, 0);
    Set(frame, 200, 60, kGreen);
    model.Feed(renderer.Render(frame, 80, 24));
    ExpectNoFaults(model);
    EXPECT_EQ(model.written, 6);
    EXPECT_EQ(model.moves, 2);
}

TEST(CellRenderer, ResizeAndInvalidateRedrawEverything) {
    CellRenderer renderer(CellColours::Xterm256, TestPalette());
    const FrameBuffer frame = KnownFrame();
    (void)renderer.Render(frame, 80, 24);

    ScreenModel big(200, 60);
    big.Feed(renderer.Render(frame, 200, 60));
    ExpectNoFaults(big);
    EXPECT_EQ(big.clears, 1);
    EXPECT_EQ(big.written, 200 * 60);
    EXPECT_EQ(renderer.Picture(), (CellPicture{20, 0, 160, 60}));

    renderer.Invalidate();
    ScreenModel again(200, 60);
    again.Feed(renderer.Render(frame, 200, 60));
    ExpectNoFaults(again);
    EXPECT_EQ(again.clears, 1);
    EXPECT_EQ(again.written, 200 * 60);
}

TEST(CellRenderer, ColourAndCursorOnlyWhereTheyChange) {
    CellRenderer renderer(CellColours::TrueColour, TestPalette());
    FrameBuffer black;
    ScreenModel model(80, 24);
    model.Feed(renderer.Render(black, 80, 24));
    ExpectNoFaults(model);
    EXPECT_EQ(model.colourChanges, 1);  // one background for the whole picture
    EXPECT_EQ(model.moves, 24);         // one move to the start of each row

    // a picture as wide as the terminal: no cell is written where it would wrap
    CellRenderer wide(CellColours::TrueColour, TestPalette());
    FrameBuffer frame = KnownFrame();
    ScreenModel full(80, 30);
    full.Feed(wide.Render(frame, 80, 30));
    ExpectNoFaults(full);
    EXPECT_EQ(full.written, 80 * 30);
    Set(frame, 319, 199, kGreen);
    Set(frame, 0, 0, kGreen);
    full.Feed(wide.Render(frame, 80, 30));
    ExpectNoFaults(full);
    EXPECT_EQ(full.written, 4);  // the two corners and the blank beside each
}

TEST(CellColours, FromColorterm) {
    EXPECT_EQ(ChooseCellColours("truecolor"), CellColours::TrueColour);
    EXPECT_EQ(ChooseCellColours("24bit"), CellColours::TrueColour);
    EXPECT_EQ(ChooseCellColours("TrueColor"), CellColours::TrueColour);
    EXPECT_EQ(ChooseCellColours(""), CellColours::Xterm256);
    EXPECT_EQ(ChooseCellColours("256color"), CellColours::Xterm256);
    EXPECT_EQ(ChooseCellColours(nullptr), CellColours::Xterm256);
}

TEST(CellColours, NearestXtermColour) {
    struct Case {
        Rgb rgb;
        int expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, 16},        {{255, 255, 255}, 231}, {{170, 0, 0}, 124},
        {{0, 170, 170}, 37},    {{85, 85, 255}, 63},    {{255, 255, 85}, 227},
        {{112, 112, 112}, 242},  // a grey between the cube's levels goes to the grey ramp
        {{8, 8, 8}, 232},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NearestXtermColour(c.rgb), c.expected) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    }
}

// The source pixels of sample (i, j) when `across` x `down` samples cover the frame.
void FillSample(FrameBuffer& frame, int i, int j, int across, int down, std::uint8_t colour) {
    for (int y = j * kScreenHeight / down; y < (j + 1) * kScreenHeight / down; ++y)
        for (int x = i * kScreenWidth / across; x < (i + 1) * kScreenWidth / across; ++x) Set(frame, x, y, colour);
}

std::string Utf8(char32_t ch) {
    std::string out;
    if (ch < 0x10000) {
        out += char(0xE0 | (ch >> 12));
    } else {
        out += char(0xF0 | (ch >> 18));
        out += char(0x80 | ((ch >> 12) & 0x3F));
    }
    out += char(0x80 | ((ch >> 6) & 0x3F));
    out += char(0x80 | (ch & 0x3F));
    return out;
}

// Every palette entry reaches the terminal as its own colour, as the upper
// and as the lower half of a cell, in both colour modes: a picture of cells
// in all 256 colours over all 256, drawn afresh and then with every other
// cell changed, read back by the model.
TEST(CellRenderer, EveryPaletteEntryReachesTheTerminalAsItsColour) {
    const auto upperOf = [](int c, int r, int turn) { return std::uint8_t((r * 64 + c + turn * (c % 2)) % 256); };
    const auto lowerOf = [](std::uint8_t upper) { return std::uint8_t((upper * 97 + 13) % 256); };
    for (const CellColours colours : {CellColours::TrueColour, CellColours::Xterm256}) {
        SCOPED_TRACE(colours == CellColours::TrueColour ? "24-bit" : "256 colours");
        const auto name = [&](std::uint8_t index) {
            const Rgb rgb = VgaPalette[index];
            return colours == CellColours::TrueColour ? True(rgb) : "5;" + std::to_string(NearestXtermColour(rgb));
        };
        CellRenderer renderer(colours);
        ScreenModel model(80, 24);
        for (int turn = 0; turn < 2; ++turn) {
            // 64 x 24 cells, each 5 pixels wide and two samples high
            FrameBuffer frame;
            for (int r = 0; r < 24; ++r) {
                for (int c = 0; c < 64; ++c) {
                    FillSample(frame, c, 2 * r, 64, 48, upperOf(c, r, turn));
                    FillSample(frame, c, 2 * r + 1, 64, 48, lowerOf(upperOf(c, r, turn)));
                }
            }
            model.Feed(renderer.Render(frame, 80, 24));
            ExpectNoFaults(model);
            for (int r = 0; r < 24; ++r) {
                for (int c = 0; c < 64; ++c) {
                    const std::uint8_t upper = upperOf(c, r, turn);
                    ASSERT_EQ(model.At(8 + c, r), Half(name(upper), name(lowerOf(upper))))
                        << "turn " << turn << ", cell " << c << "," << r << ": " << int(upper) << " over "
                        << int(lowerOf(upper));
                }
            }
        }
    }
}

constexpr std::uint8_t kPaleBlue = 200;  // (200, 200, 200) in the test palette: a grey

TEST(CellRenderer, QuadrantsTakeTheTwoColoursAndTheShapeOfLeastError) {
    auto palette = TestPalette();
    palette[kPaleBlue] = {0, 0, 200};
    const std::string black = True(palette[0]), white = True(palette[kWhite]), blue = True(palette[kBlue]);
    const std::string red = True(palette[kRed]), green = True(palette[kGreen]);
    const std::string paleBlue = True(palette[kPaleBlue]);
    struct Case {
        const char* what;
        std::array<std::uint8_t, 4> quadrants;  // upper left, upper right, lower left, lower right
        ModelCell expected;
    };
    const Case cases[] = {
        {"one corner", {kWhite, 0, 0, 0}, {Utf8(U'\u2598'), white, black}},
        {"the other diagonal", {0, kWhite, kWhite, 0}, {Utf8(U'\u259E'), white, black}},
        {"three corners", {kWhite, kWhite, 0, kWhite}, {Utf8(U'\u259C'), white, black}},
        {"the darker colour is the background", {kBlue, kBlue, kRed, kRed}, {Utf8(U'\u2584'), red, blue}},
        {"left half", {kGreen, 0, kGreen, 0}, {Utf8(U'\u258C'), green, black}},
        {"one colour is a blank", {kRed, kRed, kRed, kRed}, {" ", "default", red}},
        // four colours: the outline first (black stays black, the rest stays lit),
        // then the colour nearest to the others: pale blue, which costs least
        // for blue and for white
        {"the pair of least error", {kWhite, 0, kBlue, kPaleBlue}, {Utf8(U'\u2599'), paleBlue, black}},
        // three lit colours and no black: white and blue, pale blue goes to blue
        {"no outline to keep", {kWhite, kGreen, kBlue, kPaleBlue}, {Utf8(U'\u2598'), white, blue}},
    };
    for (const auto& c : cases) {
        // 80 x 30: a picture as wide as the terminal, 160 x 60 quadrants of 2 x 3.33 pixels
        FrameBuffer frame;
        for (int q = 0; q < 4; ++q) FillSample(frame, 2 * 40 + q % 2, 2 * 10 + q / 2, 160, 60, c.quadrants[q]);
        CellRenderer renderer(CellColours::TrueColour, palette, CellShapes::Quadrants);
        ScreenModel model(80, 30);
        model.Feed(renderer.Render(frame, 80, 30));
        ExpectNoFaults(model);
        EXPECT_EQ(model.At(40, 10), c.expected) << c.what << ": " << model.At(40, 10).glyph << " "
                                                << model.At(40, 10).fg << " / " << model.At(40, 10).bg;
        EXPECT_EQ(model.At(41, 10), Half(black, black)) << c.what;
    }
}

TEST(CellRenderer, QuadrantsKeepThinLinesAndDotsAt80x24) {
    const KnownFrameSeen seen(CellShapes::Quadrants);
    const ScreenModel& model = seen.model;
    const std::string &black = seen.black, &white = seen.white, &blue = seen.blue, &red = seen.red;
    // cells of 5 x 8.3 pixels, quadrants of 2.5 x 4.17: row 20 is in the lower half of cell row 2
    EXPECT_EQ(model.At(8 + 10, 2), (ModelCell{Utf8(U'\u2584'), white, black}));
    // the centre line, columns 165-166 of cell 33 (165-169), is its left half
    EXPECT_EQ(model.At(8 + 33, 10), (ModelCell{Utf8(U'\u258C'), white, black}));
    // where the centre line meets the top line (both start at row 20): the lower half
    EXPECT_EQ(model.At(8 + 33, 2), (ModelCell{Utf8(U'\u2584'), white, black}));
    EXPECT_EQ(model.At(8 + 33, 3), (ModelCell{Utf8(U'\u258C'), white, black}));
    // the 2 x 2 dot at (250, 150): the upper left quadrant of cell (50, 18)
    EXPECT_EQ(model.At(8 + 50, 18), (ModelCell{Utf8(U'\u2598'), red, black}));
    // the line over the blue block keeps its own quadrants
    EXPECT_EQ(model.At(8 + 33, 15), (ModelCell{Utf8(U'\u258C'), white, black}));
    EXPECT_EQ(model.At(8 + 31, 15), (ModelCell{" ", "default", blue}));
}

TEST(CellRenderer, SextantsRunThroughTheBlockWithoutTheHalves) {
    const auto palette = TestPalette();
    const std::string black = True(palette[0]), white = True(palette[kWhite]);
    struct Case {
        int shape;  // bit k: sextant k + 1, row by row
        std::string glyph;
    };
    const Case cases[] = {
        {1, Utf8(0x1FB00)},  {2, Utf8(0x1FB01)}, {20, Utf8(0x1FB13)}, {21, Utf8(U'\u258C')},
        {22, Utf8(0x1FB14)}, {41, Utf8(0x1FB27)}, {42, Utf8(U'\u2590')}, {43, Utf8(0x1FB28)},
        {62, Utf8(0x1FB3B)},
    };
    for (const auto& c : cases) {
        // 80 x 30: 160 x 90 sextants of 2 x 2.22 pixels
        FrameBuffer frame;
        for (int k = 0; k < 6; ++k)
            if (c.shape & (1 << k)) FillSample(frame, 2 * 40 + k % 2, 3 * 10 + k / 2, 160, 90, kWhite);
        CellRenderer renderer(CellColours::TrueColour, palette, CellShapes::Sextants);
        ScreenModel model(80, 30);
        model.Feed(renderer.Render(frame, 80, 30));
        ExpectNoFaults(model);
        EXPECT_EQ(model.At(40, 10), (ModelCell{c.glyph, white, black})) << "shape " << c.shape;
    }
}

TEST(CellRenderer, SubCellShapesWriteOnlyTheChangedCells) {
    for (const CellShapes shapes : {CellShapes::Quadrants, CellShapes::Sextants}) {
        CellRenderer renderer(CellColours::Xterm256, TestPalette(), shapes);
        ScreenModel model(80, 24);
        FrameBuffer frame = KnownFrame();
        model.Feed(renderer.Render(frame, 80, 24));
        ExpectNoFaults(model);
        EXPECT_EQ(renderer.Render(frame, 80, 24), "");
        // a ball-sized patch moves: only the cells it leaves and enters change
        for (int y = 60; y < 70; ++y)
            for (int x = 40; x < 50; ++x) Set(frame, x, y, kGreen);
        model.Feed(renderer.Render(frame, 80, 24));
        ExpectNoFaults(model);
        EXPECT_EQ(model.clears, 0);
        EXPECT_GT(model.written, 0);
        EXPECT_LE(model.written, 9);
        CellRenderer fresh(CellColours::Xterm256, TestPalette(), shapes);
        ScreenModel expected(80, 24);
        expected.Feed(fresh.Render(frame, 80, 24));
        for (int r = 0; r < 24; ++r)
            for (int c = 0; c < 80; ++c) ASSERT_EQ(model.At(c, r), expected.At(c, r)) << c << "," << r;
    }
}

TEST(CellShapes, FromTheTerminalAndTheCharacterSet) {
    struct Case {
        const char* cells;
        const char* term;
        const char* charset;
        CellShapes expected;
    };
    const Case cases[] = {
        // half blocks, which the common terminals' fonts draw to the cell's edges
        {nullptr, "xterm-256color", "UTF-8", CellShapes::HalfBlocks},
        {nullptr, nullptr, nullptr, CellShapes::HalfBlocks},         // not known
        {nullptr, "tmux-256color", "", CellShapes::HalfBlocks},
        {nullptr, "xterm", "utf8", CellShapes::HalfBlocks},
        {nullptr, "linux", "UTF-8", CellShapes::HalfBlocks},
        {nullptr, "vt220", nullptr, CellShapes::HalfBlocks},
        // kitty draws the block characters itself
        {nullptr, "xterm-kitty", "UTF-8", CellShapes::Sextants},
        {nullptr, "XTERM-KITTY", nullptr, CellShapes::Sextants},
        {nullptr, "kitty", nullptr, CellShapes::HalfBlocks},
        // no block character in another character set: one colour a cell
        {nullptr, "xterm", "ISO-8859-1", CellShapes::Whole},
        {nullptr, "xterm", "ANSI_X3.4-1968", CellShapes::Whole},     // C and POSIX
        {nullptr, "xterm-kitty", "ISO-8859-15", CellShapes::Whole},
        {"sextants", "xterm", "UTF-8", CellShapes::Sextants},
        {"Quadrants", "linux", nullptr, CellShapes::Quadrants},     // asked for outright
        {"halves", "xterm-kitty", "UTF-8", CellShapes::HalfBlocks},
        {"halves", "xterm", "ANSI_X3.4-1968", CellShapes::HalfBlocks},
        {"whole", "xterm", "UTF-8", CellShapes::Whole},
        {"quadrants", "xterm", "ISO-8859-1", CellShapes::Quadrants},
        {"", "linux", nullptr, CellShapes::HalfBlocks},
        {"bogus", "xterm", nullptr, CellShapes::HalfBlocks},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseCellShapes(c.cells, c.term, c.charset), c.expected)
            << (c.cells ? c.cells : "-") << " " << (c.term ? c.term : "-") << " " << (c.charset ? c.charset : "-");
    }
}

// The frame with something in every part the strip as text leaves out: a
// glyph-like block in the ticker's rows and one where "REVERSE" stands.
FrameBuffer StripFrame() {
    FrameBuffer frame = KnownFrame();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) Set(frame, x, y, kGreen);
    for (int y = 186; y < 200; ++y)
        for (int x = 208; x < 320; ++x) Set(frame, x, y, kRed);
    return frame;
}

std::string RowText(const ScreenModel& model, int row, int from, int count) {
    std::string text;
    for (int c = from; c < from + count; ++c) text += model.At(c, row).glyph;
    return text;
}

TEST(CellRenderer, SmallTerminalsShowTheStripAsText) {
    const auto palette = TestPalette();
    const std::string black = True(palette[0]), white = True(palette[kWhite]), red = True(palette[kRed]);
    for (const CellShapes shapes : {CellShapes::HalfBlocks, CellShapes::Quadrants}) {
        CellRenderer renderer(CellColours::TrueColour, palette, shapes);
        renderer.SetTicker("97531", TickerMarks{4}, false);
        ScreenModel model(80, 24);
        model.Feed(renderer.Render(StripFrame(), 80, 24));
        ExpectNoFaults(model);
        EXPECT_TRUE(renderer.StripAsText());
        // the picture's columns 8-71: the text from its left, in the terminal's own colours
        EXPECT_EQ(RowText(model, 0, 8, 64), "97531" + std::string(59, ' '));
        for (int c = 8; c < 13; ++c) {
            EXPECT_EQ(model.At(c, 0).fg, "default");
            EXPECT_EQ(model.At(c, 0).bg, "default");
            EXPECT_EQ(model.At(c, 0).reverse, c == 12) << "only the throw in progress is in reverse video";
        }
        // no smudge of the strip's pixels below it; the top line stays where it is
        EXPECT_EQ(model.At(10, 1), (ModelCell{" ", "default", black}));
        const ModelCell topLine =
            shapes == CellShapes::HalfBlocks ? Half(black, white) : ModelCell{Utf8(U'\u2584'), white, black};
        EXPECT_EQ(model.At(10, 2), topLine);
        // "REVERSE" is not shown, so its corner of the picture is
        EXPECT_EQ(model.At(8 + 50, 23).bg, red);

        // REVERSE as text where the picture has it (pixel column 208 is picture
        // column 41), its pixels left out
        renderer.SetTicker("97531!", TickerMarks{5}, true);
        model.Feed(renderer.Render(StripFrame(), 80, 24));
        ExpectNoFaults(model);
        EXPECT_EQ(RowText(model, 0, 8, 7), "97531! ");
        EXPECT_TRUE(model.At(13, 0).reverse);
        EXPECT_FALSE(model.At(12, 0).reverse);
        EXPECT_EQ(RowText(model, 23, 8 + 41, 7), "REVERSE");
        EXPECT_EQ(model.At(8 + 50, 23), (ModelCell{" ", "default", black}));
        EXPECT_EQ(model.At(8 + 50, 22), (ModelCell{" ", "default", black}));

        // the throw moves on: only the two cells whose highlight changed are written
        renderer.SetTicker("97531!", TickerMarks{4}, true);
        model.Feed(renderer.Render(StripFrame(), 80, 24));
        ExpectNoFaults(model);
        EXPECT_EQ(model.written, 2);
        EXPECT_TRUE(model.At(12, 0).reverse);
    }
}

TEST(CellRenderer, LargeTerminalsShowThePicturesOwnStrip) {
    const auto palette = TestPalette();
    CellRenderer renderer(CellColours::TrueColour, palette, CellShapes::Quadrants);
    renderer.SetTicker("97531", TickerMarks{4}, true);
    ScreenModel model(200, 60);
    model.Feed(renderer.Render(StripFrame(), 200, 60));
    ExpectNoFaults(model);
    EXPECT_FALSE(renderer.StripAsText());
    CellRenderer plain(CellColours::TrueColour, palette, CellShapes::Quadrants);
    ScreenModel expected(200, 60);
    expected.Feed(plain.Render(StripFrame(), 200, 60));
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 200; ++c) ASSERT_EQ(model.At(c, r), expected.At(c, r)) << c << "," << r;
    EXPECT_EQ(model.At(25, 0).bg, True(palette[kGreen]));

    // smaller than one cell for every 4 x 4 pixels: text; large again: the strip is back
    (void)renderer.Render(StripFrame(), 120, 40);
    EXPECT_FALSE(renderer.StripAsText());  // 107 x 40 cells of 3 x 5 pixels
    (void)renderer.Render(StripFrame(), 100, 30);
    EXPECT_TRUE(renderer.StripAsText());  // 80 x 30 cells of 4 x 6.7 pixels
    ScreenModel back(200, 60);
    back.Feed(renderer.Render(StripFrame(), 200, 60));
    EXPECT_FALSE(renderer.StripAsText());
    EXPECT_EQ(back.At(25, 0).bg, True(palette[kGreen]));
}

TEST(CellRenderer, PausedStandsAtTheEndOfTheTopRow) {
    const auto palette = TestPalette();
    struct Case {
        int columns, rows;
        bool ticker;
    };
    for (const Case c : {Case{80, 24, true}, Case{200, 60, true}, Case{80, 24, false}}) {
        CellRenderer renderer(CellColours::TrueColour, palette, CellShapes::Quadrants);
        if (c.ticker) renderer.SetTicker("531", TickerMarks{0}, false);
        ScreenModel model(c.columns, c.rows);
        const FrameBuffer frame = StripFrame();
        model.Feed(renderer.Render(frame, c.columns, c.rows));
        const CellPicture picture = renderer.Picture();
        renderer.SetPaused(true);
        model.Feed(renderer.Render(frame, c.columns, c.rows));
        ExpectNoFaults(model);
        EXPECT_EQ(model.written, 6) << c.columns << "x" << c.rows;
        EXPECT_EQ(RowText(model, 0, picture.left + picture.columns - 6, 6), "PAUSED");
        // resumed: the top row is as it was
        renderer.SetPaused(false);
        model.Feed(renderer.Render(frame, c.columns, c.rows));
        ExpectNoFaults(model);
        CellRenderer fresh(CellColours::TrueColour, palette, CellShapes::Quadrants);
        if (c.ticker) fresh.SetTicker("531", TickerMarks{0}, false);
        ScreenModel expected(c.columns, c.rows);
        expected.Feed(fresh.Render(frame, c.columns, c.rows));
        for (int col = 0; col < c.columns; ++col) ASSERT_EQ(model.At(col, 0), expected.At(col, 0)) << col;
    }
}

// The quadrants of a cell that show a colour other than black (bit 0 upper
// left, 1 upper right, 2 lower left, 3 lower right).
int LitQuadrants(const ModelCell& cell, const std::string& black) {
    static const std::vector<std::pair<std::string, int>> shapes = {
        {" ", 0},  {Utf8(U'\u2598'), 1},  {Utf8(U'\u259D'), 2},  {Utf8(U'\u2580'), 3},  {Utf8(U'\u2596'), 4},
        {Utf8(U'\u258C'), 5},  {Utf8(U'\u259E'), 6},  {Utf8(U'\u259B'), 7},  {Utf8(U'\u2597'), 8},
        {Utf8(U'\u259A'), 9},  {Utf8(U'\u2590'), 10}, {Utf8(U'\u259C'), 11}, {Utf8(U'\u2584'), 12},
        {Utf8(U'\u2599'), 13}, {Utf8(U'\u259F'), 14},
    };
    int shape = -1;
    for (const auto& [glyph, bits] : shapes)
        if (glyph == cell.glyph) shape = bits;
    EXPECT_GE(shape, 0) << "no quadrant: " << cell.glyph;
    const bool fgLit = cell.fg != "default" && cell.fg != black;
    const bool bgLit = cell.bg != "default" && cell.bg != black;
    return (fgLit ? shape : 0) | (bgLit ? ~shape & 15 : 0);
}

// A ball at 80 x 24 is one blob of its own colours wherever it stands
// between the cells, not a speckle.
TEST(CellRenderer, EachBallIsOneBlobInQuadrants) {
    const auto palette = VgaPalette;
    const std::string black = True(palette[0]);
    const std::set<std::string> spriteColours = {True(palette[1]), True(palette[2]), True(palette[4]),
                                                 True(palette[9]), True(palette[15])};
    for (int dy = 0; dy < 9; ++dy) {
        for (int dx = 0; dx < 5; ++dx) {
            FrameBuffer frame;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    if (const std::uint8_t colour = BallSprite[std::size_t(y * 10 + x)])
                        Set(frame, 120 + dx + x, 90 + dy + y, colour);
            CellRenderer renderer(CellColours::TrueColour, palette, CellShapes::Quadrants);
            ScreenModel model(80, 24);
            model.Feed(renderer.Render(frame, 80, 24));
            ExpectNoFaults(model);
            // the lit quadrants as a grid of 128 x 48 samples
            std::vector<std::vector<bool>> lit(48, std::vector<bool>(128, false));
            int count = 0;
            for (int r = 0; r < 24; ++r) {
                for (int c = 0; c < 64; ++c) {
                    const ModelCell& cell = model.At(8 + c, r);
                    const int bits = LitQuadrants(cell, black);
                    for (int q = 0; q < 4; ++q) {
                        if (!(bits & (1 << q))) continue;
                        lit[std::size_t(2 * r + q / 2)][std::size_t(2 * c + q % 2)] = true;
                        ++count;
                    }
                    if (bits != 0) {
                        if (cell.glyph != " ") {
                            EXPECT_TRUE(spriteColours.count(cell.fg) || cell.fg == black) << cell.fg;
                        }
                        EXPECT_TRUE(spriteColours.count(cell.bg) || cell.bg == black) << cell.bg;
                    }
                }
            }
            ASSERT_GT(count, 0);
            // one blob: every lit sample is reached from the first through lit neighbours side by side
            std::vector<std::pair<int, int>> todo;
            for (int y = 0; y < 48 && todo.empty(); ++y)
                for (int x = 0; x < 128 && todo.empty(); ++x)
                    if (lit[std::size_t(y)][std::size_t(x)]) todo.push_back({x, y});
            int reached = 0;
            while (!todo.empty()) {
                const auto [x, y] = todo.back();
                todo.pop_back();
                if (x < 0 || y < 0 || x >= 128 || y >= 48 || !lit[std::size_t(y)][std::size_t(x)]) continue;
                lit[std::size_t(y)][std::size_t(x)] = false;
                ++reached;
                todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
            }
            EXPECT_EQ(reached, count) << "the ball at +" << dx << ",+" << dy << " falls apart";
        }
    }
}

// A terminal as real ones draw block characters from a font: a glyph may
// reach a little into the cell after it, and a run of cells written one
// after another in the same colours is painted background first, glyphs
// after, so what reaches into a cell of the same run stays. A cell painted
// on its own (after a move or a colour change) is clean again. It also
// keeps each blank's colours as sent, foreground included: a terminal that
// repaints a whole row from its cells joins cells of the same colours into
// one run too.
class SpillingTerminal {
public:
    SpillingTerminal(int columns, int rows) : columns_(columns), cells_(std::size_t(columns * rows)) {}

    void Feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto ch = static_cast<unsigned char>(bytes[i]);
            if (ch == 0x1b) {
                std::size_t j = i + 2;
                while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7e)) ++j;
                Escape(bytes.substr(i + 2, j - i - 2), bytes[j]);
                i = j + 1;
                continue;
            }
            const std::size_t length = ch < 0x80 ? 1 : ch < 0xE0 ? 2 : ch < 0xF0 ? 3 : 4;
            Put(bytes.substr(i, length));
            i += length;
        }
    }

    struct Cell {
        std::string glyph = " ";
        std::string fg, bg;
        bool stained = false;  // holds a stroke of a glyph that is not its own
    };
    const Cell& At(int c, int r) const { return cells_[std::size_t(r * columns_ + c)]; }

private:
    void Escape(const std::string& params, char final) {
        run_ = false;
        if (final == 'H') {
            const std::size_t semi = params.find(';');
            row_ = (params.empty() ? 1 : std::stoi(params.substr(0, semi))) - 1;
            column_ = (semi == std::string::npos ? 1 : std::stoi(params.substr(semi + 1))) - 1;
        } else if (final == 'C') {
            column_ += params.empty() ? 1 : std::stoi(params);
        } else if (final == 'm') {
            std::vector<std::string> n;
            for (std::size_t start = 0;;) {
                const std::size_t semi = params.find(';', start);
                n.push_back(params.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
                if (semi == std::string::npos) break;
                start = semi + 1;
            }
            for (std::size_t k = 0; k < n.size();) {
                if ((n[k] == "38" || n[k] == "48") && k + 1 < n.size()) {
                    const std::size_t count = n[k + 1] == "2" ? 4 : 2;
                    std::string value;
                    for (std::size_t m = 1; m <= count && k + m < n.size(); ++m) value += n[k + m] + ";";
                    (n[k] == "38" ? fg_ : bg_) = value;
                    k += count + 1;
                } else {
                    if (n[k] == "0" || n[k].empty()) fg_ = bg_ = "";
                    ++k;
                }
            }
        }
    }

    void Put(const std::string& glyph) {
        Cell& cell = cells_[std::size_t(row_ * columns_ + column_)];
        // painted with the run it joins, before that run's glyphs: the glyph
        // before it in the run reaches over it; on its own it is clean
        cell.stained = run_ && lastInk_;
        cell.glyph = glyph;
        cell.fg = fg_;
        cell.bg = bg_;
        const bool ink = glyph != " " && fg_ != bg_;
        if (ink && column_ + 1 < columns_) cells_[std::size_t(row_ * columns_ + column_ + 1)].stained = true;
        lastInk_ = ink;
        run_ = true;
        ++column_;
    }

    int columns_;
    std::vector<Cell> cells_;
    int column_ = 0, row_ = 0;
    std::string fg_, bg_;
    bool run_ = false;
    bool lastInk_ = false;
};

// Balls moving over the lines, frame after frame: no blank ever keeps a
// stroke of a glyph that stood or stands beside it, and no blank after a
// block character has that character's colours.
TEST(CellRenderer, NoBlankKeepsWhatAGlyphReachedIntoIt) {
    const auto palette = TestPalette();
    for (const CellShapes shapes : {CellShapes::HalfBlocks, CellShapes::Quadrants, CellShapes::Sextants}) {
        CellRenderer renderer(CellColours::TrueColour, palette, shapes);
        SpillingTerminal terminal(80, 24);
        int blanksBesideGlyphs = 0;
        for (int step = 0; step < 40; ++step) {
            FrameBuffer frame = KnownFrame();
            // a ball that flies across the centre line, one that falls beside it
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    Set(frame, 120 + 3 * step + x, 60 + step + y, (x + y) % 3 == 0 ? kRed : kGreen);
                    Set(frame, 200 + x, 30 + 4 * step + y, kBlue);
                }
            terminal.Feed(renderer.Render(frame, 80, 24));
            for (int r = 0; r < 24; ++r) {
                for (int c = 0; c < 80; ++c) {
                    const auto& cell = terminal.At(c, r);
                    if (cell.glyph != " ") continue;
                    ASSERT_FALSE(cell.stained) << "blank " << c << "," << r << " at step " << step;
                    if (c == 0) continue;
                    const auto& before = terminal.At(c - 1, r);
                    if (before.glyph == " " || before.fg == before.bg) continue;
                    ++blanksBesideGlyphs;
                    EXPECT_FALSE(cell.fg == before.fg && cell.bg == before.bg)
                        << "blank " << c << "," << r << " in the colours of the glyph before it";
                }
            }
        }
        EXPECT_GT(blanksBesideGlyphs, 40);  // the case arose
    }
}

// Whole cells: blanks only, each in the colour of its block of the frame,
// the thin parts kept.
TEST(CellRenderer, WholeCellsAreBlanksInTheirBlocksColour) {
    const KnownFrameSeen seen(CellShapes::Whole);
    const ScreenModel& model = seen.model;
    const std::string &black = seen.black, &white = seen.white, &blue = seen.blue, &red = seen.red;
    // 64 x 24 cells of 5 x 8.3 pixels
    auto expected = [&](int c, int r) {
        if (r == 2 || (c == 33 && r > 2)) return white;  // rows 16-24 hold the top line
        if (c < 32 && r >= 12) return blue;
        if (c == 50 && r == 18) return red;
        return black;
    };
    for (int r = 0; r < 24; ++r)
        for (int c = 8; c < 72; ++c)
            ASSERT_EQ(model.At(c, r), (ModelCell{" ", "default", expected(c - 8, r)})) << c << "," << r;
}

}  // namespace
}  // namespace kivo
