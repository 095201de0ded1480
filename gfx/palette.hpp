// The VGA default palette: the 256 colours that the graphics mode loads, as
// 8-bit red, green, blue (the 6-bit DAC values widened to 8 bits).
#pragma once

#include <array>
#include <cstdint>

namespace kivo {

struct Rgb {
    std::uint8_t r, g, b;
};

extern const std::array<Rgb, 256> VgaPalette;

}  // namespace kivo
