// Text on the graphics screen, drawn with the 16 x 16 glyph cells of font.dat.
#pragma once

#include <string_view>

#include "frontend/program.hpp"

namespace kivo {

// Mode 0 draws the whole text at row y. Mode 1 (ticker) draws the window of
// Pattern around the beat played last, that character 4 pixels lower.
void DrawText(Program& program, int x, int y, std::string_view text, int mode);

}  // namespace kivo
