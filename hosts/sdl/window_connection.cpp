/*
 * Reaches beneath SDL to the X11 connection of a window. Two functions ask SDL for its window
 * manager data and give a fallback value when the driver is not X11, while the event count works
 * on the display pointer handed to it. The socket check needs no window at all, just a display
 * name.
 */
#include "hosts/sdl/window_connection.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/stat.h>

#include <cctype>
#include <string>

namespace kivo {

int WindowConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL compares this version with its own before it fills the struct, so it has to be set ahead
    // of the query.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

void* WindowXDisplay(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
#else
    (void)window;
#endif
    return nullptr;
}

int QueuedConnectionEvents(void* xDisplay) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (xDisplay) return QLength(static_cast<Display*>(xDisplay));
#else
    (void)xDisplay;
#endif
    return 0;
}

bool LocalXServerListening(const char* display) {
    // ":N" or ":N.S", optionally after "unix"; a host name means another machine
    if (!display) return false;
    std::string_view name = display;
    if (name.substr(0, 4) == "unix") name.remove_prefix(4);
    if (name.empty() || name.front() != ':') return false;
    name.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < name.size() && digits < 6 && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
    // ":0.1" leaves one digit and leads to the socket X0; ":" and ":0x" are turned down, as is a
    // number of more than six digits, because the count stops at six and the next character is no
    // dot.
    if (digits == 0 || (digits < name.size() && name[digits] != '.')) return false;
    const std::string socketPath = "/tmp/.X11-unix/X" + std::string(name.substr(0, digits));
    struct stat info {};
    return stat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace kivo
