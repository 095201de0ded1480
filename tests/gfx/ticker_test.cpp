// The pattern ticker and plain text, drawn with a font whose every cell is
// one solid colour of its own, so each character's column and row show.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "support/fake_platform.hpp"
#include "sim/program.hpp"
#include "gfx/glyph_font.hpp"
#include "sim/ticker.hpp"

namespace kivo {
namespace {

// The colour the distinct-colour font gives to a character's whole cell.
std::uint8_t CellColour(char ch) {
    // From code 32 up the result runs from 1 to 224, so it never equals the 0 of a cleared frame:
    // the blank gives 1, '5' (53) gives 22.
    return static_cast<std::uint8_t>((static_cast<unsigned char>(ch) - 32) % 255 + 1);
}

// Solid 16 x 16 cells, clipped to the frame.
void PutCell(FrameBuffer& frame, int x, int y, char ch) {
    // Both bounds are tested before the index is formed; otherwise column 320 of row 0 would land
    // on column 0 of row 1. The sums x + 16 and y + 16 must fit an int, so callers drop far-off
    // cells first.
    for (int row = y; row < y + 16; ++row)
        for (int col = x; col < x + 16; ++col)
            if (col >= 0 && col < 320 && row >= 0 && row < 200)
                frame.pixels[static_cast<std::size_t>(row * 320 + col)] = CellColour(ch);
}

// Googletest builds a new fixture for each test, so nothing drawn in one test reaches another.
// Within a test the frame and the sequencer values persist, and the loops over cases reset them.
class TickerTest : public ::testing::Test {
protected:
    // std::copy checks no sizes: the test font may not hold more bytes than GlyphFont has room
    // for.
    TickerTest() : program(platform) {
        const std::vector<std::uint8_t> font = test::DistinctColourFont();
        program.glyphFont = std::make_unique<GlyphFont>();
        std::copy(font.begin(), font.end(), program.glyphFont->begin());
        program.frameBuffer = std::make_unique<FrameBuffer>();
    }
    // Draws in mode 1 with a length that matches the pattern. The frame is not cleared here, so
    // whatever it held shows around the strip.
    void Ticker(const std::string& pattern, int pos) {
        program.pattern = pattern;
        program.sim.len = static_cast<int>(pattern.size());
        program.sim.pos = pos;
        DrawText(*program.frameBuffer, *program.glyphFont, 0, 0, program.pattern, 1, program.sim.pos, program.sim.len);
    }
    const FrameBuffer& Frame() const { return *program.frameBuffer; }

    // Declared before program, which is constructed from it, and so also destroyed after it.
    test::FakePlatform platform;
    Program program;
};

// Thirty characters, all different, none of them a modifier the ticker walks
// over, so that a strip shifted by any amount shows other colours.
const std::string kThirty = "0123456789ABCDEFGHIJKLNPQRUVWX";

TEST_F(TickerTest, WindowAroundTheBeatPlayedLast) {
    struct Case {
        const char* what;
        std::string pattern;
        int pos;
        std::string shown;  // from column 0, 16 pixels apart
        int loweredColumn;
    };
    // Positions count from 1. The beat played last, cur, is pos - 1, or len when pos is 1, then
    // steps back over modifiers, wrapping at the start. The strip begins at character max(1, cur -
    // 10) and shows up to 20. With 30 characters and pos 16, cur is 15, the strip starts at
    // character 5, and cur stands in slot 10, column 160. With cur 10 it starts at 1 and cur
    // stands in slot 9, column 144.
    const Case cases[] = {
        {"531 at pos 2 lowers the 5", "531", 2, "531", 0},
        {"531 at pos 1 wraps to the 1", "531", 1, "531", 32},
        {"a single throw", "3", 1, "3", 0},
        {"T3 at pos 2 walks back over the T and wraps to the 3", "T3", 2, "T3", 16},
        {"the walk passes every modifier", "3!M+S", 1, "3!M+S", 0},
        {"the walk passes O and T", "4OT", 1, "4OT", 0},
        {"the walk stops at a period", "3.4", 3, "3.4", 16},
        {"a period ends the walk before a digit", "4.!", 1, "4.!", 16},
        {"30 characters, cur 15: characters 5 to 24", kThirty, 16, kThirty.substr(4, 20), 160},
        {"30 characters, cur 25: 15 to 30, the right end free", kThirty, 26, kThirty.substr(14, 16), 160},
        {"30 characters, cur 30: no wrap to the start", kThirty, 1, kThirty.substr(19, 11), 160},
        {"15 characters, cur 10: standing strip", kThirty.substr(0, 15), 11, kThirty.substr(0, 15), 144},
        {"15 characters, cur 11: first scrolled position", kThirty.substr(0, 15), 12, kThirty.substr(0, 15), 160},
        {"15 characters, cur 12: scrolled by one", kThirty.substr(0, 15), 13, kThirty.substr(1, 14), 160},
        {"longer than 20, cur 5: characters 1 to 20", kThirty, 6, kThirty.substr(0, 20), 64},
        {"longer than 20, cur 1", kThirty, 2, kThirty.substr(0, 20), 0},
        {"exactly 20, cur 20", kThirty.substr(0, 20), 1, kThirty.substr(9, 11), 160},
    };
    for (const Case& c : cases) {
        program.frameBuffer->pixels.fill(0);
        Ticker(c.pattern, c.pos);
        FrameBuffer want;
        for (std::size_t j = 0; j < c.shown.size(); ++j) {
            const int column = static_cast<int>(j) * 16;
            // A lowered cell covers rows 4 to 19, so rows 0 to 3 of its column must keep the
            // background.
            PutCell(want, column, column == c.loweredColumn ? 4 : 0, c.shown[j]);
        }
        EXPECT_TRUE(Frame().pixels == want.pixels) << c.what;
    }
}

TEST_F(TickerTest, DrawsOverTheSceneAndKeepsNoState) {
    // A background of 15 differs from the colours of '5', '3' and '1', so a cell that cleared the
    // four rows above the lowered '5' would fail the comparison.
    program.frameBuffer->pixels.fill(15);
    Ticker("531", 2);
    FrameBuffer want;
    want.pixels.fill(15);
    PutCell(want, 0, 4, '5');
    PutCell(want, 16, 0, '3');
    PutCell(want, 32, 0, '1');
    EXPECT_TRUE(Frame().pixels == want.pixels);
    // The same call again gives the same picture.
    Ticker("531", 2);
    EXPECT_TRUE(Frame().pixels == want.pixels);
}

// Values the sequencer never leaves, handled without reading past the
// pattern or walking for ever: the strip stays in rows 0 to 19.
TEST_F(TickerTest, OutOfRangeSequencerValuesStayInsideThePattern) {
    struct Case {
        std::string pattern;
        int pos, len;
    };
    // The first two patterns hold nothing but modifiers, so the walk back finds no character to
    // stop at. The others put pos outside 1 to len, or make len disagree with the pattern's real
    // size. The fields are set by hand because Ticker would correct len.
    const Case cases[] = {
        {"MOST", 1, 4}, {"!", 1, 1}, {"531", 0, 3}, {"531", -7, 3}, {"531", 99, 3},
        {"531", 2, 200}, {"531", 2, 0}, {"531", 2, -1}, {"", 1, 0}, {"", 1, 5},
    };
    for (const Case& c : cases) {
        program.frameBuffer->pixels.fill(0);
        program.pattern = c.pattern;
        program.sim.pos = c.pos;
        program.sim.len = c.len;
        DrawText(*program.frameBuffer, *program.glyphFont, 0, 0, program.pattern, 1, program.sim.pos, program.sim.len);
        int below = 0;
        // Row 20 is the first below a lowered cell: 4 rows down plus 16 of height. What the strip
        // itself shows is not checked.
        for (std::size_t i = 20 * 320; i < kFrameBytes; ++i) below += Frame().pixels[i] != 0;
        EXPECT_EQ(below, 0) << c.pattern << " pos " << c.pos << " len " << c.len;
    }
}

TEST_F(TickerTest, PlainModeNeverLowers) {
    // In mode 1 these values would lower the '5'; here it must stay at row 0.
    program.sim.pos = 2;
    program.sim.len = 3;
    DrawText(*program.frameBuffer, *program.glyphFont, 0, 0, "531", 0);
    FrameBuffer want;
    PutCell(want, 0, 0, '5');
    PutCell(want, 16, 0, '3');
    PutCell(want, 32, 0, '1');
    EXPECT_TRUE(Frame().pixels == want.pixels);
}

TEST_F(TickerTest, PlainTextIsClippedAtTheFrameEdges) {
    struct Case {
        const char* what;
        int x, y;
        std::string text;
    };
    // REVERSE is 7 cells, 112 pixels, and ends exactly at column 320. From x -24, 'A' is wholly
    // outside and 'B' at -8 shows its right half. From INT_MAX - 20, the third cell's column no
    // longer fits an int.
    const Case cases[] = {
        {"the REVERSE label, its two lowest rows below the frame", 208, 186, "REVERSE"},
        {"running off the right side", 300, 100, "ABC"},
        {"starting left of the frame", -24, 30, "ABCD"},
        {"above the top", 5, -10, "AB"},
        {"wholly outside", INT_MAX, INT_MAX, "AB"},
        {"wholly outside, far left and up", INT_MIN, INT_MIN, "AB"},
        {"far right with a long text", INT_MAX - 20, 0, std::string(255, 'Z')},
        {"far left with a long text", INT_MIN, 0, std::string(255, 'Z')},
        {"empty", 0, 0, ""},
    };
    for (const Case& c : cases) {
        program.frameBuffer->pixels.fill(0);
        DrawText(*program.frameBuffer, *program.glyphFont, c.x, c.y, c.text, 0);
        FrameBuffer want;
        for (std::size_t k = 0; k < c.text.size(); ++k) {
            // Worked out in 64 bits, since the column may overflow an int. The cast back below is
            // reached only for cells that touch the frame.
            const long long column = static_cast<long long>(c.x) + static_cast<long long>(k) * 16;
            if (column > -16 && column < 320 && c.y > -16 && c.y < 200)
                PutCell(want, static_cast<int>(column), c.y, c.text[k]);
        }
        EXPECT_TRUE(Frame().pixels == want.pixels) << c.what;
    }
    // The label's lowest row in the frame is 199, its first column 208.
    program.frameBuffer->pixels.fill(0);
    DrawText(*program.frameBuffer, *program.glyphFont, 208, 186, "REVERSE", 0);
    // The four pixels probe the corners: the last 'E' covers columns 304 to 319, while row 185 and
    // column 207 lie just outside the label.
    EXPECT_EQ(Frame().pixels[199 * 320 + 208], CellColour('R'));
    EXPECT_EQ(Frame().pixels[186 * 320 + 319], CellColour('E'));
    EXPECT_EQ(Frame().pixels[185 * 320 + 208], 0);
    EXPECT_EQ(Frame().pixels[199 * 320 + 207], 0);
}

TEST_F(TickerTest, CodesBelowTheBlankHaveNoCellAndLeaveTheirSlotEmpty) {
    // The explicit length covers all four characters. The tab still takes up slot 1, which puts
    // 'B' at column 32 rather than 16.
    DrawText(*program.frameBuffer, *program.glyphFont, 0, 0, std::string("A\tB\x1f", 4), 0);
    FrameBuffer want;
    PutCell(want, 0, 0, 'A');
    PutCell(want, 32, 0, 'B');
    EXPECT_TRUE(Frame().pixels == want.pixels);
}

}  // namespace
}  // namespace kivo
