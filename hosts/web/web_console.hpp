// The page's text console: an 80 x 25 screen of CP437 cells that behaves as
// the terminal does for the program's text. A character written into the
// last column leaves the cursor waiting there; the next character goes to the
// start of the next row, and a line end after a full row starts just one new
// row. Rows scroll up at the bottom. Pure: the page reads the screen as text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kivo {

class WebConsole {
public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;

    WebConsole() { ClearScreen(); }

    void ClearScreen();
    void WriteText(std::string_view cp437);
    void WriteLineEnd();
    // Takes the character before the cursor off the screen (the line editor's
    // Backspace); the cursor stands on the freed cell, across a row's start too.
    void EraseLast();

    // The line editor's moves: the cursor to a cell, and the screen cleared
    // from the cursor to its end.
    void MoveTo(int row, int column);
    void ClearToEnd();
    // Rows scrolled off the top so far, so that a place on the screen can be
    // followed while the screen scrolls.
    std::uint64_t Scrolls() const { return scrolls_; }

    int CursorRow() const { return row_; }
    int CursorColumn() const { return column_; }
    // Row r (0-based) as CP437, without trailing blanks.
    std::string Row(int r) const;
    // The whole screen as UTF-8, 25 rows of 80 characters joined with "\n".
    std::string ScreenUtf8() const;
    // Counts every change of the screen or the cursor, so the page redraws
    // only when something changed.
    std::uint32_t Version() const { return version_; }

private:
    void Put(char ch);
    void NextRow();

    std::array<std::array<char, kColumns>, kRows> cells_{};
    int row_ = 0;
    int column_ = 0;
    bool wrapPending_ = false;  // a character stands in the last column, the cursor waits on it
    std::uint32_t version_ = 0;
    std::uint64_t scrolls_ = 0;
};

}  // namespace kivo
