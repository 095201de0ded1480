// What the composed host needs from a graphics display.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "gfx/frame_buffer.hpp"
#include "platform/platform.hpp"
#include "hosts/common/key_buffer.hpp"

namespace kivo {

class Display {
public:
    virtual ~Display() = default;
    // Shows the display (window shown, alternate screen entered).
    virtual void Enter() = 0;
    // Hides it again; the console is cleared by the caller afterwards.
    virtual void Leave() = 0;
    // Shows exactly the frame through the VGA default palette.
    virtual void Present(const FrameBuffer& frame) = 0;
    // Handles pending window events; keys go into the buffer, a close request
    // arrives as ESC. Called where the wait found the display's descriptor
    // readable or EventsQueued() says so (at every look without a descriptor).
    virtual void PumpEvents(KeyBuffer& keys) = 0;
    // True when this display is itself a source of keys (a window).
    virtual bool ProvidesKeys() const = 0;
    // What the pattern strip shows (Platform::ShowTicker), for a display that
    // can show it as text.
    virtual void ShowTicker(std::string_view /*visibleText*/, const TickerMarks& /*marks*/, bool /*reverse*/) {}
    // The animation is paused (or goes on): the window's title says so, the
    // terminal display shows "PAUSED". Called again now and then while
    // paused, so a display can follow a new size.
    virtual void ShowPaused(bool /*paused*/) {}
    // Waits up to `timeout` for an event of the display (a window's); returns
    // at once for a display that has none.
    virtual void WaitEvents(std::chrono::milliseconds /*timeout*/) {}
    // A descriptor that becomes readable when the display has events (a
    // window's connection to its server), for the host's one wait; -1 if
    // none (then a window is pumped at every look).
    virtual int EventFd() const { return -1; }
    // Events the display has already taken from its connection (a reply's
    // read brings them along) and not yet handed out: the descriptor shows
    // them no more, so the host pumps for them without waiting.
    virtual bool EventsQueued() const { return false; }
};

}  // namespace kivo
