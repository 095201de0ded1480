// Text on the graphics screen, drawn with the 16 x 16 glyph cells of font.dat:
// the cell of code c is the 256 bytes at (c - 32) * 256 of GlyphFont, and its
// bytes of 0 let the picture under it show through.
#pragma once

#include <string_view>

#include "sim/program.hpp"

namespace kivo {

// Draws into *program.frameBuffer with *program.glyphFont; characters stand
// 16 pixels apart from column x. Mode 0 draws the whole text at row y. Mode 1
// (ticker) draws at most 20 characters of the pattern around the beat played
// last, found from program.sim.pos and program.sim.len, that character 4
// pixels lower. Codes below 32 have no cell and leave their place empty.
void DrawText(Program& program, int x, int y, std::string_view text, int mode);

}  // namespace kivo
