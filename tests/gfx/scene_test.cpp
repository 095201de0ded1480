// Guide lines, the mapping from world to screen, balls, dots and the legend.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fake_platform.hpp"
#include "sim/program.hpp"
#include "gfx/scene.hpp"

namespace kivo {
namespace {

// The ball as it must look, written out here once more so that a slip in the
// program's table shows.
constexpr std::uint8_t kSprite[10][10] = {
    {0, 0, 0, 0, 1, 1, 0, 0, 0, 0},  {0, 0, 0, 1, 9, 9, 4, 0, 0, 0},    {0, 1, 1, 9, 9, 15, 15, 4, 2, 0},
    {0, 9, 9, 9, 9, 4, 15, 4, 2, 0}, {1, 9, 9, 9, 4, 4, 4, 4, 2, 2},    {1, 9, 9, 4, 4, 4, 4, 4, 2, 2},
    {0, 1, 9, 4, 4, 4, 4, 2, 2, 0},  {0, 1, 9, 4, 4, 4, 2, 2, 2, 0},    {0, 0, 0, 4, 4, 2, 2, 2, 0, 0},
    {0, 0, 0, 0, 2, 2, 0, 0, 0, 0},
};

// Drops pixels outside the frame. The coordinates are 64-bit because the helpers below add up to 9
// to positions that may already be INT32_MAX.
void Set(FrameBuffer& frame, std::int64_t x, std::int64_t y, std::uint8_t colour) {
    if (x >= 0 && x < 320 && y >= 0 && y < 200) frame.pixels[static_cast<std::size_t>(y * 320 + x)] = colour;
}

// Takes the top left corner, as the program does. Zero bytes of the table are left out, so what
// was drawn before shows at the ball's corners.
void PutSprite(FrameBuffer& frame, std::int64_t x, std::int64_t y) {
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col)
            if (kSprite[row][col] != 0) Set(frame, x + col, y + row, kSprite[row][col]);
}

// The dot is placed from the same corner as the sprite, at columns 5 and 6 and rows 8 and 9 of its
// square. For a ball at (160, 176) that is columns 165-166, rows 184-185.
void PutDot(FrameBuffer& frame, std::int64_t x, std::int64_t y) {
    for (int row = 8; row <= 9; ++row)
        for (int col = 5; col <= 6; ++col) Set(frame, x + col, y + row, 15);
}

// Ball i of the program's table as the frame loop draws it; numbers outside
// the table stand at the origin.
void DrawBallOf(Program& program, int i) {
    // Keeps this helper from reading outside the table, while the number itself still goes to
    // DrawBall, whose own handling of such numbers is what a test below checks.
    const bool inTable = i >= 1 && i <= kBallTableSize;
    const double x = inTable ? program.balls[i].x : 0;
    const double y = inTable ? program.balls[i].y : 0;
    DrawBall(*program.frameBuffer, BallLookOf(program.sim), i, x, y);
}

class SceneTest : public ::testing::Test {
protected:
    // The tests draw straight into the program's frame buffer, so it has to exist before a test
    // body runs. GoogleTest builds a new fixture for each test, which gives each its own program
    // and frame.
    SceneTest() : program(platform) { program.frameBuffer = std::make_unique<FrameBuffer>(); }
    FrameBuffer& Frame() { return *program.frameBuffer; }

    // Declared before program because members are built in this order and program is constructed
    // with it; it is also destroyed after program.
    test::FakePlatform platform;
    Program program;
};

TEST_F(SceneTest, BallSpriteIsTheTenByTenBall) {
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col)
            EXPECT_EQ(BallSprite[static_cast<std::size_t>(row * 10 + col)], kSprite[row][col]) << row << "," << col;
}

TEST_F(SceneTest, GuideLines) {
    // Both settings are drawn from a cleared frame, so the centre line of one round cannot show in
    // the other.
    for (std::uint8_t centreLine : {0, 1}) {
        Frame().pixels.fill(0);
        program.sim.centreLine = centreLine;
        DrawGuideLines(Frame(), program.sim.centreLine);
        FrameBuffer want;
        // The horizontal line is there in both cases and spans the full width at row 20. The
        // centre line starts on it and runs down to the last row at column 165.
        for (int x = 0; x < 320; ++x) Set(want, x, 20, 15);
        if (centreLine == 1)
            for (int y = 20; y < 200; ++y) Set(want, 165, y, 15);
        EXPECT_TRUE(Frame().pixels == want.pixels) << "centreLine " << int{centreLine};
    }
}

TEST_F(SceneTest, WorldToScreen) {
    struct Case {
        const char* what;
        double vScale, xScale, x, y;
        std::int32_t sx, sy;
    };
    const double scaledOnce = 1.0 + 0.1;
    // The numbers follow sx = 160 + x / (vScale / xScale) and sy = 175 + y / vScale, rounded with
    // halves away from zero. For x -13 at vScale 0.2 and xScale 1.0 that is 160 - 65 = 95, and y
    // 0.1 gives 175.5, so 176. xScale has no part in sy. Results too large for 32 bits stop at the
    // ends of the range.
    const Case cases[] = {
        {"left hand, 175.5 rounds away to 176", 0.2, 1.0, -13, 0.1, 95, 176},
        {"right hand", 0.2, 1.0, 13, 0.1, 225, 176},
        {"x 0 at any zoom", 0.2, 5.1, 0, 0.1, 160, 176},
        {"x 0 zoomed out", 0.2, 0.4, 0, 0.1, 160, 176},
        {"159.5 rounds up to 160", 1.0, 1.0, -0.5, 0, 160, 175},
        {"-0.5 rounds away to -1", 1.0, 1.0, -160.5, 0, -1, 175},
        {"a throw starts at y -1", 0.2, 1.0, -13, -1, 95, 170},
        {"high in the air", 0.4215, 1.0, 0, -60, 160, 33},
        {"divided by the quotient: 66.5 exactly, not 66.49999", 0.2, scaledOnce, -17, 0, 67, 175},
        {"far beyond the left edge at a large zoom", 0.2, 5.1, -100, 0.1, -2390, 176},
        {"beyond every int", 0.2, 1.0, 1e300, -1e300, INT32_MAX, INT32_MIN},
    };
    for (const Case& c : cases) {
        SimState sim;
        sim.vScale = c.vScale;
        sim.xScale = c.xScale;
        // Goes through BallLookOf, as the drawing does, so the step from the two settings to one
        // scale is tested as well.
        const ScreenPoint at = WorldToScreen(BallLookOf(sim).scale, c.x, c.y);
        EXPECT_EQ(at.sx, c.sx) << c.what;
        EXPECT_EQ(at.sy, c.sy) << c.what;
    }
}

TEST_F(SceneTest, BallsDotsAndLegendIcons) {
    struct Placed {
        double x, y;
    };
    struct Case {
        const char* what;
        std::string visibleBalls;
        std::uint8_t dotsMode;
        double xScale;
        std::vector<Placed> balls;  // ball 1, 2, ...
        // Listed in rising order, because the expected picture is painted in this order and a
        // higher ball has to cover a lower one.
        std::vector<int> shown;     // the balls that must appear, with icons
    };
    const std::vector<Placed> four = {{-13, 0.1}, {13, 0.1}, {0, -20}, {-6, -35}};
    std::vector<Placed> twelve;
    // Twelve balls spread over the frame, from x -26 to 23.5 and y 0 to -55, so one drawn by
    // mistake would be visible.
    for (int i = 0; i < 12; ++i) twelve.push_back({-26.0 + 4.5 * i, -5.0 * i});
    // A ball cut off or wholly outside the frame keeps its full icon in the legend, and the icon
    // is a sprite in dots mode too. In the last case ball 1 has its corner at (-5, -9): its dot
    // covers columns 0-1 and rows -1 to 0, so only two pixels are left. Ball 2's dot lies wholly
    // to the left of the frame.
    const Case cases[] = {
        {"one ball in the left hand", "0123456789", 0, 1.0, {{-13, 0.1}}, {1}},
        {"dots: a 2 x 2 white dot, the icon still a sprite", "0123456789", 1, 1.0, {{-13, 0.1}}, {1}},
        {"all four", "0123456789", 0, 1.0, four, {1, 2, 3, 4}},
        {"ball 3 hidden leaves a gap in the legend", "012456789", 0, 1.0, four, {1, 2, 4}},
        {"hidden in dots mode too", "012456789", 1, 1.0, four, {1, 2, 4}},
        {"the digit 0 names no ball", "0", 0, 1.0, four, {}},
        {"none visible", "", 0, 1.0, four, {}},
        {"order of the digits does not matter", "42", 0, 1.0, four, {2, 4}},
        {"balls 10 and up are never drawn", "0123456789", 0, 1.0, twelve, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"a higher ball covers a lower one", "0123456789", 0, 1.0, {{0, 0}, {0.6, 0.4}}, {1, 2}},
        {"cut by the left edge", "0123456789", 0, 1.0, {{-33, 0.1}}, {1}},
        {"cut by the right edge", "0123456789", 0, 1.0, {{31, 0.1}}, {1}},
        {"cut by the bottom edge", "0123456789", 0, 1.0, {{0, 4}}, {1}},
        {"far off both sides at a large zoom", "0123456789", 0, 5.1, {{-100, 0.1}, {100, 0.1}}, {1, 2}},
        {"far off, dots", "0123456789", 1, 5.1, {{-100, 0.1}, {100, 0.1}}, {1, 2}},
        {"at the ends of the int range, sprite", "0123456789", 0, 1.0, {{1e300, 1e300}, {-1e300, -1e300}}, {1, 2}},
        {"at the ends of the int range, dots", "0123456789", 1, 1.0, {{1e300, 1e300}, {-1e300, -1e300}}, {1, 2}},
        {"half off the top left corner, dots", "0123456789", 1, 1.0, {{-33, -36.8}, {-34, -36.8}}, {1, 2}},
    };
    for (const Case& c : cases) {
        Frame().pixels.fill(0);
        // At this vScale and an xScale of 1.0 one unit is 5 pixels: x -33 puts the sprite's corner
        // at -5 and x 31 at 315, each leaving half a ball.
        program.sim.vScale = 0.2;
        program.sim.xScale = c.xScale;
        program.sim.dotsMode = c.dotsMode;
        program.sim.visibleBalls = c.visibleBalls;
        // Set together with the positions, since the loop below draws balls 1 to ballCount. Table
        // entries from earlier cases beyond that count are not drawn.
        program.sim.ballCount = static_cast<std::uint8_t>(c.balls.size());
        for (std::size_t k = 0; k < c.balls.size(); ++k) {
            // Balls are numbered from 1, so list entry 0 goes to table entry 1.
            program.balls[static_cast<int>(k) + 1].x = c.balls[k].x;
            program.balls[static_cast<int>(k) + 1].y = c.balls[k].y;
        }
        for (int i = 1; i <= program.sim.ballCount; ++i) DrawBallOf(program, i);

        FrameBuffer want;
        for (int i : c.shown) {
            // The position comes from the program's own mapping, which WorldToScreen above checks
            // against written-out numbers; this test is about what is drawn there.
            const ScreenPoint at = WorldToScreen(BallLookOf(program.sim).scale, program.balls[i].x, program.balls[i].y);
            if (c.dotsMode == 1)
                PutDot(want, at.sx, at.sy);
            else
                PutSprite(want, at.sx, at.sy);
            // Icons stand 11 pixels apart from the left edge, at row 189, in a place fixed by the
            // ball's number: ball 4 is at column 33 whether ball 3 is visible or not.
            PutSprite(want, (i - 1) * 11, 189);
        }
        EXPECT_TRUE(Frame().pixels == want.pixels) << c.what;
    }
}

// Checks single pixels at written-out places, without the helpers or WorldToScreen, so an error
// shared by the other test's two sides would show here.
TEST_F(SceneTest, TheLeftHandBallAndItsDotWhereTheyBelong) {
    program.sim.vScale = 0.2;
    program.sim.xScale = 1.0;
    program.sim.ballCount = 1;
    program.balls[1].x = -13;
    program.balls[1].y = 0.1;
    DrawBallOf(program, 1);
    // The sprite covers columns 95-104, rows 176-185.
    EXPECT_EQ(Frame().pixels[176 * 320 + 99], 1);   // row 0, column 4
    // The corner is (95, 176), so row 9, column 5 of the sprite is pixel (100, 185), in the darker
    // colour of the lower edge.
    EXPECT_EQ(Frame().pixels[185 * 320 + 100], 2);  // row 9, column 5
    EXPECT_EQ(Frame().pixels[180 * 320 + 95], 1);   // row 4, column 0
    EXPECT_EQ(Frame().pixels[180 * 320 + 104], 2);  // row 4, column 9
    EXPECT_EQ(Frame().pixels[189 * 320 + 4], 1);    // the icon's top

    // The second half reuses the frame and needs it empty, or pixels of the sprite would remain
    // beside the dot. The ball's y stays 0.1 from above.
    Frame().pixels.fill(0);
    program.sim.dotsMode = 1;
    program.balls[1].x = 0;
    program.sim.centreLine = 1;
    // Drawn before the ball. At x 0 the sprite's corner is column 160, and the dot's first column,
    // 5 further, falls on the centre line at 165.
    DrawGuideLines(Frame(), program.sim.centreLine);
    DrawBallOf(program, 1);
    // The dot of a ball at x 0 fills columns 165-166; the centre line runs
    // through its left column.
    for (int row : {184, 185})
        for (int col : {164, 165, 166, 167}) EXPECT_EQ(Frame().pixels[static_cast<std::size_t>(row * 320 + col)], col == 164 || col == 167 ? 0 : 15) << row << "," << col;
}

TEST_F(SceneTest, BallNumbersOutsideTheTableDrawNothing) {
    // Large enough that 10 and 20 count as existing balls: they must be left out because of their
    // number, not because the count ends before them.
    program.sim.ballCount = 20;
    // Numbers outside the table are passed with the origin as position, which is in the middle of
    // the screen, so a ball drawn by mistake could not hide beyond an edge.
    for (int i : {0, -1, 10, 20, 21, INT_MAX, INT_MIN}) DrawBallOf(program, i);
    // Looks at the whole frame, so a stray legend icon would be found as well as a stray ball.
    for (std::uint8_t p : Frame().pixels) ASSERT_EQ(p, 0);
}

}  // namespace
}  // namespace kivo
