// The pattern strip at the top of the animation: which characters it shows
// around the beat played last (drawn by gfx/'s DrawTicker), and the
// program's DrawText with its two modes.
#pragma once

#include <string_view>

#include "gfx/glyph_font.hpp"

namespace kivo {

// At most 20 characters of the pattern around the beat played last, found
// from the sequencer's pos and len.
TickerWindow TickerWindowOf(std::string_view pattern, int pos, int len);

// Characters stand 16 pixels apart from column x. Mode 0 draws the whole text
// at row y. Mode 1 (ticker) draws the TickerWindowOf(text, pos, len). Codes
// below 32 have no cell and leave their place empty.
void DrawText(FrameBuffer& frame, const GlyphFont& font, int x, int y, std::string_view text, int mode,
              int pos = 0, int len = 0);

}  // namespace kivo
