// The picture of the graphics mode as terminal cells. Each cell shows a block
// of the frame as a block character in two colours: the upper half block "▀"
// (two samples a cell, one above the other), the quadrants (2 x 2) or the
// sextants (2 x 3); or, where the font may have no block characters, as one
// colour (a blank on that background). A cell of one colour is always such a
// blank, which every terminal fills exactly. Pure: a frame and a terminal
// size in, the bytes that bring the terminal from the previous picture to
// this one out.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/frame_buffer.hpp"
#include "gfx/palette.hpp"
#include "platform/platform.hpp"

namespace kivo {

enum class CellColours {
    TrueColour,  // 24-bit SGR 38;2 / 48;2
    Xterm256,    // the nearest colour of the xterm 256-colour palette
};

// The block characters a cell is drawn with.
enum class CellShapes {
    HalfBlocks,  // "▀": foreground the upper sample, background the lower one
    Quadrants,   // U+2596..U+259F with "▀", "▄", "▌", "▐": 2 x 2 samples
    Sextants,    // U+1FB00..U+1FB3B with "▌", "▐": 2 x 3 samples
    Whole,       // one sample a cell: blanks only, no block character at all
};

// The shapes the terminal can show. `cells` (KIVO_CELLS) names them outright:
// "sextants", "quadrants", "halves" or "whole". Otherwise half blocks, which
// the fonts of the common terminals draw to the cell's edges; sextants where
// TERM names kitty, which draws the block characters itself, pixel-exact;
// whole cells where the locale's character set (`characterSet`, as
// LocaleCharacterSet gives it; empty or null: not known) is not UTF-8, so
// that no block character can be sent (C and POSIX are ASCII). Quadrants
// and sextants drawn from a font's glyphs come out a pixel short or over at
// the cell's edges (dashed lines) or, where the font lacks them, as boxes:
// they are there on request. Null: not set.
CellShapes ChooseCellShapes(const char* cells, const char* term, const char* characterSet);

// Where the picture stands on the terminal, in cells.
struct CellPicture {
    int left = 0;
    int top = 0;
    int columns = 1;
    int rows = 1;
    bool operator==(const CellPicture&) const = default;
};

// The largest 4:3 picture that fits a terminal of the given size, centred.
// A cell is about twice as tall as wide and holds two samples one above the
// other, so C columns x R rows show C x 2R square samples; a 4:3 picture thus
// needs C = 4/3 x 2R = 8R/3 columns. Sizes below 1 count as 1.
CellPicture FitPicture(int termColumns, int termRows);

// 24-bit colour where the terminal says it has it (COLORTERM "truecolor" or
// "24bit", in any case), otherwise the 256-colour palette. Null: not set.
CellColours ChooseCellColours(const char* colorterm);

// The colour of the xterm 256-colour palette nearest to rgb (squared distance
// in RGB). Only the 6x6x6 cube and the grey ramp (16..255) are considered:
// the first 16 colours are the terminal theme's and vary from one to another.
std::uint8_t NearestXtermColour(Rgb rgb);

// Below one cell for every 4 x 4 pixels of the frame (80 x 50 cells), the
// pattern strip's 16-pixel glyphs cannot be read.
inline constexpr int kReadableStripCells = kScreenWidth * kScreenHeight / 16;

class CellRenderer {
public:
    explicit CellRenderer(CellColours colours, const std::array<Rgb, 256>& palette = VgaPalette,
                          CellShapes shapes = CellShapes::HalfBlocks);

    // The bytes that show `frame` on a terminal of termColumns x termRows:
    // the whole picture (after a clear) when the size changed or after
    // Invalidate, otherwise only the cells that differ from the last picture.
    // Empty when nothing changed.
    // The frame's damage (gfx/frame_buffer.hpp) says where to look when it
    // counts from the last picture; otherwise the whole frame is compared.
    std::string Render(const FrameBuffer& frame, int termColumns, int termRows);
    // The last picture again (as after a new size, or with "PAUSED"), from
    // the renderer's own copy of its frame.
    std::string RenderAgain(int termColumns, int termRows);
    // Forget the last picture and the terminal's colour and cursor state; the
    // next Render clears and redraws everything.
    void Invalidate() { valid_ = false; }

    // What the pattern strip shows (the characters in view, the one being
    // thrown, and "REVERSE"), for a picture too small to read it: then the top
    // row shows the text in the terminal's own colours, the throw in reverse
    // video, and the strip's pixels (and those of "REVERSE", which stands as
    // text where the picture shows it) are left out of the picture. Until
    // this is called the strip is always the picture's own.
    // The marked characters are shown in reverse video.
    void SetTicker(std::string_view cp437Text, const TickerMarks& marks, bool reverse);
    // "PAUSED" at the right end of the top row while paused.
    void SetPaused(bool paused) { paused_ = paused; }
    // True when a picture of this size is too small to read the strip.
    static bool StripUnreadable(const CellPicture& picture);
    // True when the last Render showed the strip as text.
    bool StripAsText() const { return stripAsText_; }

    // Sample and compare every cell of a changed band of rows, not only those
    // under the pixels that changed: the plain way, which sends the same
    // bytes; the tests hold the two side by side.
    void SetCompareEveryCell(bool every) { compareEveryCell_ = every; }
    // Compare the whole frame with the last one, whatever its damage says:
    // the plain way, which sends the same bytes; the tests hold the two side
    // by side.
    void SetCompareWholeFrame(bool whole) { compareWholeFrame_ = whole; }

    const CellPicture& Picture() const { return picture_; }
    CellColours Colours() const { return colours_; }
    CellShapes Shapes() const { return shapes_; }

private:
    struct Span {
        int begin;
        int end;
    };
    // A short piece of the bytes written (an SGR colour, a glyph), copied
    // whole into the output and counted by its size.
    struct Piece {
        std::array<char, 23> bytes{};
        std::uint8_t size = 0;
        // Copies all 23 bytes to `out` (where room for them is made) and
        // returns the end of the piece's own.
        char* PutAt(char* out) const {
            std::memcpy(out, bytes.data(), bytes.size());
            return out + size;
        }
    };
    // The bytes of the picture being written. Room is made before each
    // piece of writing, for the most it can write; the writing itself goes
    // through a pointer without a check on each byte.
    class Bytes {
    public:
        char* Room(std::size_t n) {
            if (capacity_ - size_ < n) Grow(n);
            return data_.get() + size_;
        }
        void EndAt(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
        void Append(std::string_view text) { EndAt(std::copy(text.begin(), text.end(), Room(text.size()))); }
        std::string Take() {
            std::string out(data_.get(), size_);
            size_ = 0;
            return out;
        }

    private:
        void Grow(std::size_t n);
        std::unique_ptr<char[]> data_;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
    };
    // The most that a cell (a move, its colours and its glyph or text
    // character) writes, with the room a whole Piece copied at its end takes.
    static constexpr std::size_t kCellBytes = 128;

    void Layout(int termColumns, int termRows);
    std::string RenderChanges(const FrameBuffer& frame, int termColumns, int termRows, const RowSpans* changed);
    bool ChangedWords(const FrameBuffer& frame, int begin, int end, const RowSpans& within);
    // Brings shown_ (the frame without what stands as text) up to date.
    void UpdateShown(const FrameBuffer& frame, const RowSpans* changed, bool blankReverse);
    // A cell as the terminal is to show it: two palette colours and the
    // samples (bit i for sample i, row by row) that take the first; shape 0
    // is a blank on the background.
    struct Cell {
        std::uint8_t fg;
        std::uint8_t bg;
        std::uint8_t shape;
    };
    // The colour that stands for sample column `column` in source rows ys.
    std::uint8_t Sample(const FrameBuffer& frame, std::size_t column, const Span& ys);
    std::uint8_t SampleByCounts(const FrameBuffer& frame, const Span& xs, const Span& ys);
    Cell ChooseCell(const FrameBuffer& frame, int c, int r);
    char* PutCell(char* out, const Cell& cell);
    // True for a cell written as a block character, not as a blank: its
    // glyph may reach a little into the cells beside it.
    bool HasInk(const Cell& cell) const;
    bool KeyHasInk(std::uint32_t key) const;
    // The cell a picture key (fg << 16 | bg << 8 | shape) stands for.
    static Cell CellOfKey(std::uint32_t key);
    void PutPictureCell(int r, int c);
    // The text cells of the picture's rows (0 where the picture shows).
    void LayOutText();
    char* PutText(char* out, std::uint32_t key);
    void PutMargin(int column, int row, int count);
    char* MoveTo(char* out, int column, int row);
    // The colours of palette entries fg and bg (the foreground only where
    // needFg), where the terminal does not hold them already.
    char* SetColours(char* out, std::uint8_t fg, std::uint8_t bg, bool needFg);

    CellColours colours_;
    CellShapes shapes_;
    int samplesAcross_ = 1;  // samples of a cell side by side
    int samplesDown_ = 2;    // and one above the other
    std::array<Rgb, 256> rgb_{};
    // palette index -> the terminal's colour value (packed RGB or xterm index)
    std::array<std::uint32_t, 256> terminalColour_{};
    std::array<std::uint32_t, 256> brightness_{};
    // palette index -> its SGR colour as a foreground ("38;...") and as a
    // background ("48;..."); shape -> its block character in UTF-8; CP437
    // code -> its character in UTF-8
    std::array<Piece, 256> fgCode_{};
    std::array<Piece, 256> bgCode_{};
    std::array<Piece, 64> glyph_{};
    std::array<Piece, 256> textGlyph_{};
    Bytes out_;

    bool valid_ = false;
    int termColumns_ = 0;
    int termRows_ = 0;
    CellPicture picture_{};
    std::vector<Span> columnSpans_;  // source columns of each sample column
    std::vector<Span> rowSpans_;     // source rows of each sample row
    // a sample column's pixels in a row: the word read from `base` on, and
    // the bytes of it that are the column's (no mask: wider than a word)
    struct SampleWord {
        std::uint64_t mask = 0;
        int base = 0;
    };
    std::vector<SampleWord> sampleWords_;
    // the 8-pixel words of a source row that each picture column samples,
    // a bit a word; and for each word the first and the last picture column
    // that samples it
    std::vector<std::uint64_t> cellWords_;
    std::array<std::uint16_t, kScreenWidth / 8> firstCellOfWord_{};
    std::array<std::uint16_t, kScreenWidth / 8> lastCellOfWord_{};
    bool compareEveryCell_ = false;
    bool compareWholeFrame_ = false;
    std::vector<std::uint32_t> cells_;  // fg << 16 | bg << 8 | shape, per picture cell
    // the row being brought up to date: its new keys and cells, and which to write
    std::vector<std::uint32_t> rowKeys_;
    std::vector<Cell> rowCells_;
    std::vector<std::uint8_t> rowWrite_;
    // the words of the band being brought up to date that changed, a bit a word
    static constexpr int kRowWords = kScreenWidth / 8;
    static_assert(kRowWords <= 64);
    std::uint64_t changedWords_ = 0;
    FrameBuffer previous_;              // the frame of the last picture
    std::uint64_t previousNumber_ = 0;  // its picture number (FrameDamage), 0 for none
    FrameBuffer shown_;                 // the frame without what stands as text
    // what shown_ left out: the strip, and "REVERSE"
    bool shownStrip_ = false;
    bool shownReverse_ = false;

    // Text cells: kTextCell | reverse << 8 | CP437 code, per picture cell of
    // the rows that hold text; rowText_ marks those rows, this time and last.
    static constexpr std::uint32_t kTextCell = 0x80000000u;
    std::string tickerText_;
    TickerMarks tickerMarks_;
    bool tickerReverse_ = false;
    bool tickerKnown_ = false;
    bool stripAsText_ = false;
    bool paused_ = false;
    std::vector<std::uint32_t> text_;
    std::vector<std::uint8_t> rowText_;
    std::vector<std::uint8_t> rowHadText_;
    bool reverseVideo_ = false;  // the terminal draws in reverse video now

    // what the terminal holds now; unknown after Invalidate
    static constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
    static constexpr std::uint32_t kDefault = 0xFFFFFFFEu;  // the terminal's own colours
    std::uint32_t fg_ = kUnknown;
    std::uint32_t bg_ = kUnknown;
    int cursorColumn_ = -1;
    int cursorRow_ = -1;

    std::array<std::uint16_t, 256> counts_{};
    std::vector<std::uint8_t> touched_;
};

}  // namespace kivo
