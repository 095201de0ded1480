#include "gfx/glyph_font.hpp"
namespace kivo {
void DrawText(Program&, int, int, std::string_view, int) {}
}  // namespace kivo
