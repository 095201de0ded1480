// The program record: everything one run of KIVO holds, passed by reference to
// the operations that work on it. Tests build as many as they like.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "gfx/frame_buffer.hpp"
#include "platform/platform.hpp"
#include "sim/sim_state.hpp"

namespace kivo {

inline constexpr std::size_t kGlyphFontBytes = 64000;
using GlyphFont = std::array<std::uint8_t, kGlyphFontBytes>;

struct Program {
    explicit Program(Platform& host) : platform(host) {}

    Platform& platform;
    SimState sim;
    BallTable balls;
    Cp437Text pattern;                      // uppercased, 1-based in the rules
    std::unique_ptr<GlyphFont> glyphFont;   // held from start-up to the end
    std::unique_ptr<FrameBuffer> frameBuffer;  // held while an animation runs
};

}  // namespace kivo
