#include "gfx/palette.hpp"
namespace kivo {
const std::array<Rgb, 256> VgaPalette{};
}  // namespace kivo
