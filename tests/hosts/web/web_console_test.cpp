// The page's console grid: text, line ends, the wait in the last column,
// scrolling at the bottom, and Backspace across the start of a row.
#include <gtest/gtest.h>

#include <string>

#include "hosts/web/web_console.hpp"

namespace kivo {
namespace {

TEST(WebConsole, TextAndLineEndsFillRowsFromTheTop) {
    WebConsole console;
    console.WriteText("KIVO v1.0");
    console.WriteLineEnd();
    console.WriteLineEnd();
    console.WriteText("KIVO-Siteswap : ");
    EXPECT_EQ(console.Row(0), "KIVO v1.0");
    EXPECT_EQ(console.Row(1), "");
    EXPECT_EQ(console.Row(2), "KIVO-Siteswap :");
    EXPECT_EQ(console.CursorRow(), 2);
    EXPECT_EQ(console.CursorColumn(), 16);
    console.ClearScreen();
    EXPECT_EQ(console.Row(0), "");
    EXPECT_EQ(console.CursorRow(), 0);
    EXPECT_EQ(console.CursorColumn(), 0);
}

TEST(WebConsole, AFullRowWaitsInItsLastColumnLikeATerminal) {
    WebConsole console;
    const std::string full(80, 'x');
    console.WriteText(full);
    EXPECT_EQ(console.CursorRow(), 0);
    EXPECT_EQ(console.CursorColumn(), 79);
    // a line end after a full row starts one new row, not two
    console.WriteLineEnd();
    console.WriteText("a");
    EXPECT_EQ(console.Row(1), "a");
    // the character after a full row starts the next one
    console.WriteText(std::string(79, 'y') + "zw");
    EXPECT_EQ(console.Row(1), "a" + std::string(79, 'y'));
    EXPECT_EQ(console.Row(2), "zw");
}

TEST(WebConsole, RowsScrollUpAtTheBottom) {
    WebConsole console;
    for (int i = 0; i < 30; ++i) {
        console.WriteText("row " + std::to_string(i));
        console.WriteLineEnd();
    }
    EXPECT_EQ(console.Row(0), "row 6");
    EXPECT_EQ(console.Row(23), "row 29");
    EXPECT_EQ(console.Row(24), "");
    EXPECT_EQ(console.CursorRow(), 24);
    // a full last row waits; the next character scrolls
    console.WriteText(std::string(80, 'q'));
    EXPECT_EQ(console.Row(0), "row 6");
    console.WriteText("r");
    EXPECT_EQ(console.Row(0), "row 7");
    EXPECT_EQ(console.Row(23), std::string(80, 'q'));
    EXPECT_EQ(console.Row(24), "r");
}

TEST(WebConsole, EraseTakesBackTheLastCharacterAcrossARowStart) {
    WebConsole console;
    console.WriteText("KIVO-Siteswap : ");
    console.WriteText(std::string(64, '3'));  // the row is full, the cursor waits
    console.EraseLast();
    EXPECT_EQ(console.Row(0), "KIVO-Siteswap : " + std::string(63, '3'));
    EXPECT_EQ(console.CursorColumn(), 79);
    console.WriteText("45");  // 4 in the last column, 5 on the next row
    EXPECT_EQ(console.Row(1), "5");
    console.EraseLast();
    EXPECT_EQ(console.Row(1), "");
    EXPECT_EQ(console.CursorRow(), 1);
    EXPECT_EQ(console.CursorColumn(), 0);
    console.EraseLast();  // back over the row start: the 4 goes
    EXPECT_EQ(console.Row(0), "KIVO-Siteswap : " + std::string(63, '3'));
    EXPECT_EQ(console.CursorRow(), 0);
    EXPECT_EQ(console.CursorColumn(), 79);
    console.WriteText("6");
    EXPECT_EQ(console.Row(0), "KIVO-Siteswap : " + std::string(63, '3') + "6");
    // nothing before the top-left corner
    WebConsole empty;
    empty.EraseLast();
    EXPECT_EQ(empty.CursorColumn(), 0);
}

TEST(WebConsole, TheEditorMovesTheCursorClearsToTheEndAndFollowsScrolling) {
    WebConsole console;
    for (int i = 0; i < 24; ++i) console.WriteLineEnd();
    console.WriteText("KIVO-Siteswap : " + std::string(64, '3'));  // the bottom row is full
    EXPECT_EQ(console.Scrolls(), 0u);
    console.WriteText("45");
    EXPECT_EQ(console.Scrolls(), 1u);  // the row moved up by one
    EXPECT_EQ(console.Row(23), "KIVO-Siteswap : " + std::string(64, '3'));
    EXPECT_EQ(console.Row(24), "45");
    console.MoveTo(23, 20);
    console.ClearToEnd();
    EXPECT_EQ(console.Row(23), "KIVO-Siteswap : 3333");
    EXPECT_EQ(console.Row(24), "");
    EXPECT_EQ(console.CursorRow(), 23);
    EXPECT_EQ(console.CursorColumn(), 20);
    console.WriteText("x");
    EXPECT_EQ(console.Row(23), "KIVO-Siteswap : 3333x");
    // places beyond the screen are its edge
    console.MoveTo(-3, 200);
    EXPECT_EQ(console.CursorRow(), 0);
    EXPECT_EQ(console.CursorColumn(), 79);
}

TEST(WebConsole, TheScreenIsShownAsUtf8) {
    WebConsole console;
    console.WriteText("3\x86\xC4\xDB");  // 3, a-ring, a box line, a full block
    const std::string screen = console.ScreenUtf8();
    EXPECT_EQ(screen.substr(0, 9), "3\xC3\xA5\xE2\x94\x80\xE2\x96\x88");
    std::size_t rows = 1;
    for (char ch : screen) rows += ch == '\n';
    EXPECT_EQ(rows, 25u);
    const std::uint32_t before = console.Version();
    console.WriteText("");
    EXPECT_EQ(console.Version(), before);
    console.WriteText("x");
    EXPECT_NE(console.Version(), before);
}

}  // namespace
}  // namespace kivo
