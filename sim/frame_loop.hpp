// The animation of one pattern: the frame loop and its live keys.
#pragma once

#include <cstdint>

#include "sim/program.hpp"

namespace kivo {

enum class AnimationOutcome { Space, Esc };

// The animation start: start values, PlaceBalls, FrameBuffer, graphics mode, PreRoll.
void StartAnimation(Program& program);

// One frame, its ten steps in order. True when the loop ends after it
// (lastKey is SPACE or ESC).
bool RunFrame(Program& program);

// Applies lastKey to the settings, as the key actions of a frame do.
void ApplyKey(Program& program);

// Releases FrameBuffer and leaves the graphics mode; the outcome from lastKey.
AnimationOutcome FinishAnimation(Program& program);

// StartAnimation, frames until SPACE or ESC, FinishAnimation.
AnimationOutcome RunAnimation(Program& program);

}  // namespace kivo
