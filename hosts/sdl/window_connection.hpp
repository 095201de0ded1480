// The descriptor of a window's connection to its display server, which
// becomes readable when events arrive: the host sleeps on it rather than
// waking every few milliseconds to look.
#pragma once

struct SDL_Window;

namespace kivo {

// The X connection's descriptor; -1 for other video drivers or when SDL
// cannot tell.
int WindowConnectionFd(SDL_Window* window);

}  // namespace kivo
