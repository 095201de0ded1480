// Text on the graphics screen, drawn with the 16 x 16 glyph cells of font.dat:
// the cell of code c is the 256 bytes at (c - 32) * 256 of GlyphFont, and its
// bytes of 0 let the picture under it show through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gfx/frame_buffer.hpp"

namespace kivo {

inline constexpr std::size_t kGlyphFontBytes = 64000;
using GlyphFont = std::array<std::uint8_t, kGlyphFontBytes>;

// The rows of the frame that the ticker at row 0 draws in: its 16-pixel
// glyphs and the 4 pixels the current one stands lower.
inline constexpr int kTickerRows = 20;

// The characters of the pattern that the ticker shows, 1-based: first..last,
// the one at lowered drawn 4 pixels lower, and with it the loweredCount - 1
// after it (a pair or a multiplex written with several characters), and the
// alsoCount from also (the * of a pattern of pairs while its mirrored half
// plays, or the second juggler's throws of a beat; 0 for none). Empty (last
// 0) when there is none.
struct TickerWindow {
    std::size_t first = 1;
    std::size_t last = 0;
    std::size_t lowered = 0;
    std::size_t loweredCount = 1;
    std::size_t also = 0;
    std::size_t alsoCount = 1;
};

// Characters stand 16 pixels apart from column x; the whole text at row y.
// Codes below 32 have no cell and leave their place empty.
void DrawPlainText(FrameBuffer& frame, const GlyphFont& font, int x, int y, std::string_view text);
// The pattern strip: the characters of a window of the text (sim/ticker.hpp
// finds it), the lowered one 4 pixels lower.
void DrawTicker(FrameBuffer& frame, const GlyphFont& font, int x, int y, std::string_view text,
                const TickerWindow& window);

// "REVERSE", drawn at the bottom right while the pattern runs reversed.
inline constexpr std::string_view kReverseLabel = "REVERSE";
inline constexpr int kReverseLabelX = 208;
inline constexpr int kReverseLabelY = 186;
void DrawReverseLabel(FrameBuffer& frame, const GlyphFont& font);

}  // namespace kivo
