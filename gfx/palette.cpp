#include "gfx/palette.hpp"

namespace kivo {
namespace {

struct Dac {
    std::uint8_t r, g, b;  // 6-bit values, 0..63
};

// The five levels of one of the nine hue groups, lowest to highest.
using Levels = std::array<std::uint8_t, 5>;

// The DAC table that the switch into mode 13h loads. Built here from the rule
// the table follows, so that the nine hue groups read as nine lines.
constexpr std::array<Dac, 256> DefaultDacTable() {
    std::array<Dac, 256> dac{};
    // The 16 colours of the text modes.
    constexpr std::array<Dac, 16> ega{{
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
        {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
        {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
        {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F},
    }};
    constexpr std::array<std::uint8_t, 16> greys{0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                                 0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
    // Three intensities, each at three saturations.
    constexpr std::array<Levels, 9> groups{{
        {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
        {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
        {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
    }};
    // The 24 hues of a group as level numbers of red, green and blue: from
    // blue through magenta, red, yellow, green and cyan back toward blue.
    constexpr std::array<std::array<std::uint8_t, 3>, 24> hues{{
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
    }};

    for (std::size_t i = 0; i < 16; ++i) dac[i] = ega[i];
    for (std::size_t i = 0; i < 16; ++i) dac[16 + i] = {greys[i], greys[i], greys[i]};
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t h = 0; h < hues.size(); ++h) {
            const Levels& level = groups[g];
            dac[32 + g * 24 + h] = {level[hues[h][0]], level[hues[h][1]], level[hues[h][2]]};
        }
    }
    // 248 to 255 stay black.
    return dac;
}

constexpr std::uint8_t Widen(std::uint8_t v) {
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

constexpr std::array<Rgb, 256> WidenedPalette() {
    constexpr std::array<Dac, 256> dac = DefaultDacTable();
    std::array<Rgb, 256> rgb{};
    for (std::size_t i = 0; i < dac.size(); ++i) rgb[i] = {Widen(dac[i].r), Widen(dac[i].g), Widen(dac[i].b)};
    return rgb;
}

}  // namespace

constinit const std::array<Rgb, 256> VgaPalette = WidenedPalette();

}  // namespace kivo
