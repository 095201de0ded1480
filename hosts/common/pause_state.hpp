// The pause of the animation, a host's own key: the host holds the frame loop
// in WaitRetrace while paused, so the animation goes on afterwards exactly as
// if no time had passed. Keys typed meanwhile wait in the buffer.
#pragma once

#include <functional>

#include "hosts/common/key_buffer.hpp"
#include "platform/platform.hpp"

namespace kivo {

class PauseState {
public:
    // Takes the pause presses and window closes that the pumps left beside
    // the keys. A press counts only in the graphics mode; leaving it ends a
    // pause. A close while paused resumes at once, with ESC as the next key
    // (unpaused, the window's ESC waits its turn among the keys as always).
    void Take(KeyBuffer& keys, bool inGraphics) {
        const int presses = keys.TakePausePresses();
        if (!inGraphics) {
            paused_ = false;
        } else if (presses % 2 == 1) {
            paused_ = !paused_;
        }
        if (keys.TakeCloseRequest() && paused_) {
            paused_ = false;
            keys.Clear();
            keys.PushChar(keycode::Esc);
        }
    }
    bool Paused() const { return paused_; }

    // Holds until resumed: each `step` waits for input and takes it in (the
    // pumps, then Take); a step that returns false says no input can come any
    // more (the input has ended, no window), which resumes.
    void Hold(const std::function<bool()>& step) {
        while (paused_) {
            if (!step()) paused_ = false;
        }
    }

private:
    bool paused_ = false;
};

}  // namespace kivo
