// The palette as opaque 32-bit ARGB pixels, the form that the window tests,
// the probe and the benchmarks draw a frame in when they have no SDL surface.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gfx/palette.hpp"

namespace kivo {

inline std::array<std::uint32_t, 256> PaletteToArgb(const std::array<Rgb, 256>& palette) {
    std::array<std::uint32_t, 256> argb{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        argb[i] = 0xFF000000u | (std::uint32_t{palette[i].r} << 16) | (std::uint32_t{palette[i].g} << 8) |
                  std::uint32_t{palette[i].b};
    }
    return argb;
}

}  // namespace kivo
