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
// the one at lowered drawn 4 pixels lower. Empty (last 0) when there is none.
struct TickerWindow {
    std::size_t first = 1;
    std::size_t last = 0;
    std::size_t lowered = 0;
};

// At most 20 characters of the pattern around the beat played last, found
// from the sequencer's pos and len.
TickerWindow TickerWindowOf(std::string_view pattern, int pos, int len);

// Characters stand 16 pixels apart from column x. Mode 0 draws the whole text
// at row y. Mode 1 (ticker) draws the TickerWindowOf(text, pos, len). Codes
// below 32 have no cell and leave their place empty.
void DrawText(FrameBuffer& frame, const GlyphFont& font, int x, int y, std::string_view text, int mode,
              int pos = 0, int len = 0);
// The ticker of mode 1 for a window already found with TickerWindowOf.
void DrawTicker(FrameBuffer& frame, const GlyphFont& font, int x, int y, std::string_view text,
                const TickerWindow& window);

}  // namespace kivo
