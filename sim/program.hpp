// The program record: everything one run of KIVO holds, passed by reference to
// the operations that work on it. Tests build as many as they like.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "gfx/frame_buffer.hpp"
#include "gfx/glyph_font.hpp"
#include "gfx/scene.hpp"
#include "platform/notation.hpp"
#include "platform/platform.hpp"
#include "sim/hands.hpp"
#include "sim/notation_state.hpp"
#include "sim/sim_state.hpp"
#include "sim/throw_log.hpp"

namespace kivo {

struct Program {
    explicit Program(Platform& host) : platform(host) {}

    Platform& platform;
    SimState sim;
    BallTable balls;
    Cp437Text pattern;                      // uppercased, 1-based in the rules
    std::unique_ptr<GlyphFont> glyphFont;   // held from start-up to the end
    std::unique_ptr<FrameBuffer> frameBuffer;  // held while an animation runs
    Notation notation = Notation::Own;      // the language the prompt reads
    NotationPlay notationPlay;              // the jugglers' notation's pattern and its play
    ThrowLog* throwLog = nullptr;           // filled while a driver asks for it
    HandsState hands;                       // the hands and the juggler, when asked for
};

// The character of Pattern at the 1-based position; 0 outside 1..len.
inline char PatternAt(const Program& program, int pos) {
    if (pos < 1 || pos > program.sim.len || static_cast<std::size_t>(pos) > program.pattern.size()) return 0;
    return program.pattern[static_cast<std::size_t>(pos - 1)];
}

// The scales and the look of the balls that the scene draws with.
inline BallLook BallLookOf(const SimState& sim) {
    return BallLook{SceneScale{sim.vScale, sim.xScale}, sim.dotsMode, sim.visibleBalls};
}

}  // namespace kivo
