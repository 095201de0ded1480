// The descriptor of a window's connection to its display server, which
// becomes readable when events arrive: the host sleeps on it rather than
// waking every few milliseconds to look.
#pragma once

struct SDL_Window;

namespace kivo {

// The X connection's descriptor; -1 for other video drivers or when SDL
// cannot tell.
int WindowConnectionFd(SDL_Window* window);

// The window's X display (an Xlib Display), or nullptr for other video drivers.
void* WindowXDisplay(SDL_Window* window);

// The X display's queue of events already read from the connection (Xlib
// reads them along with a reply, as the sync after an update does); 0 for
// no display. Reads only the display's own count: no request.
int QueuedConnectionEvents(void* xDisplay);

// Whether `display` (DISPLAY's value) names an X display of this machine
// whose server is listening: its socket in /tmp/.X11-unix is there. A
// connection to it that fails was dropped on its way in (a server resetting
// as its last client leaves drops the connections it is still setting up),
// not refused for good, and is worth another try.
bool LocalXServerListening(const char* display);

}  // namespace kivo
