// The animation of one pattern: the frame loop and its live keys.
#pragma once

#include <cstdint>

#include "sim/program.hpp"

namespace kivo {

enum class AnimationOutcome { Space, Esc };

// Sees every frame of RunAnimation: a driver that records the animation (the
// export tool, the tests) watches the real loop through it.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    // Before each frame's first step.
    virtual void BeforeFrame() {}
    // After each frame's last step, with the state as the frame left it;
    // false ends the animation after this frame as SPACE would, but leaves
    // lastKey as it is.
    virtual bool AfterFrame() { return true; }
};

// The animation start: start values, PlaceBalls, FrameBuffer, graphics mode, PreRoll.
void StartAnimation(Program& program);

// One frame, its ten steps in order, between StartAnimation and
// FinishAnimation (it draws into program.frameBuffer with program.glyphFont).
// True when the loop ends after it (lastKey is SPACE or ESC).
bool RunFrame(Program& program);

// Applies lastKey to the settings, as the key actions of a frame do.
void ApplyKey(Program& program);

// Releases FrameBuffer and leaves the graphics mode; the outcome from lastKey.
AnimationOutcome FinishAnimation(Program& program);

// StartAnimation, frames until SPACE or ESC (or until the observer says
// stop), FinishAnimation.
AnimationOutcome RunAnimation(Program& program, FrameObserver* observer = nullptr);

}  // namespace kivo
