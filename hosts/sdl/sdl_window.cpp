#include "hosts/sdl/sdl_window.hpp"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/palette.hpp"
#include "hosts/common/line_reader.hpp"
#include "hosts/sdl/window_icon.hpp"
#include "hosts/sdl/window_connection.hpp"
#include "hosts/sdl/window_scaling.hpp"
#include "hosts/posix/exit_handlers.hpp"
#include "platform/cp437.hpp"
#include "platform/platform.hpp"
#include "platform/utf8.hpp"

namespace kivo {

namespace {

// Pause/Break and F12 pause and resume the animation.
bool IsPauseKey(SDL_Keycode sym) { return sym == SDLK_PAUSE || sym == SDLK_F12; }

// Waits until the X server has answered every request so far, so that any
// error they cause (the window destroyed already by someone else) reaches
// the program's own error handler: quitting the video, SDL puts Xlib's
// default back, which ends the process on any error.
void SyncDisplay(void* display) {
    if (!display) return;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    using Sync = int (*)(void*, int);
    if (auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"))) sync(display, 0);
    dlclose(x11);
}

// The window's pixels drawn by the program itself into the surface that SDL
// shows (shared memory with the X server where it has it): no OpenGL and no
// renderer, so nothing rasterises in software behind our back. Each Present
// draws only the bands of the frame that changed and hands just those
// rectangles to the display; most of a juggling frame is black and still.
class SdlWindow final : public Display {
public:
    explicit SdlWindow(SDL_Window* window) : window_(window) { changed_.reserve(kScreenHeight); }

    ~SdlWindow() override {
        if (shadow_) SDL_FreeSurface(shadow_);
        void* display = xDisplay_;
        SDL_DestroyWindow(window_);
        SyncDisplay(display);
        SDL_EnableScreenSaver();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_WasInit(0) == 0) SDL_Quit();
    }

    void Enter() override {
        SDL_ShowWindow(window_);
        if (placed_) SDL_SetWindowPosition(window_, placeX_, placeY_);
        SDL_RaiseWindow(window_);
        SDL_DisableScreenSaver();
        shown_ = true;
        // the graphics mode starts on a black screen
        pictureValid_ = false;
        Redraw();
    }

    void Leave() override {
        if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN)) {
            SDL_GetWindowPosition(window_, &placeX_, &placeY_);
            placed_ = true;
        }
        SDL_HideWindow(window_);
        SDL_EnableScreenSaver();
        shown_ = false;
    }

    void Present(const FrameBuffer& frame) override {
        if (!pictureValid_ || redrawDue_) {
            picture_.Take(frame);
            pictureValid_ = true;
            Redraw();
            return;
        }
        Target target;
        if (!Acquire(target)) return;
        if (target.fresh) {
            // a new surface holds nothing yet
            picture_.Take(frame);
            DrawWhole(target);
            return;
        }
        picture_.Update(frame, map_, colours_, target.pixels, target.pitch, changed_);
        updates_.clear();
        for (const PixelRect& out : changed_) updates_.push_back(SDL_Rect{out.x, out.y, out.w, out.h});
        Release(target, false);
        // an unchanged frame is presented too, as an empty update, so that
        // every frame reaches the display in its turn
        SDL_UpdateWindowSurfaceRects(window_, updates_.data(), static_cast<int>(updates_.size()));
    }

    void ShowPaused(bool paused) override {
        if (paused == titlePaused_) return;
        titlePaused_ = paused;
        if (title_.empty()) title_ = SDL_GetWindowTitle(window_);
        SDL_SetWindowTitle(window_, (paused ? title_ + " - paused" : title_).c_str());
    }

    int EventFd() const override { return connectionFd_; }

    bool EventsQueued() const override {
        return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE || QueuedConnectionEvents(xDisplay_) > 0;
    }

    void WaitEvents(std::chrono::milliseconds timeout) override {
        // waits on the display's connection without taking the event
        SDL_WaitEventTimeout(nullptr, static_cast<int>(timeout.count()));
    }

    void PumpEvents(KeyBuffer& keys) override {
        SDL_Event event;
        // one look at the display's connection, then the events it gave
        SDL_PumpEvents();
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            switch (event.type) {
            case SDL_QUIT:
                CloseAsEsc(keys);
                break;
            case SDL_WINDOWEVENT:
                HandleWindowEvent(event.window, keys);
                break;
            case SDL_KEYDOWN:
                if (shown_) HandleKeyDown(event.key.keysym, event.key.repeat != 0);
                if (shown_ && IsPauseKey(event.key.keysym.sym)) {
                    // the host's own key: it acts at once and is no key of the program
                    if (event.key.repeat == 0) keys.PressPause();
                    break;
                }
                if (shown_) PushPressedKey(event.key.keysym, keys);
                break;
            case SDL_TEXTINPUT:
                if (shown_) PushTypedText(event.text.text, keys);
                break;
            default:
                break;
            }
        }
    }

    bool ProvidesKeys() const override { return true; }

private:
    // The pixels to draw into for one update.
    struct Target {
        SDL_Surface* surface = nullptr;  // the window's surface
        std::uint32_t* pixels = nullptr;
        int pitch = 0;                   // in pixels
        bool fresh = false;              // a new surface or size: everything must be drawn
    };

    // Closing the window shown acts as ESC.
    void CloseAsEsc(KeyBuffer& keys) const {
        if (!shown_) return;
        keys.PushChar(keycode::Esc);
        keys.RequestClose();
    }

    void HandleWindowEvent(const SDL_WindowEvent& event, KeyBuffer& keys) {
        switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            CloseAsEsc(keys);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
            // a slow animation presents seldom: the new size shows at once
            if (shown_) {
                Redraw();
            } else {
                redrawDue_ = true;
            }
            break;
        default:
            break;
        }
    }

    // Shows the picture last presented (black before the first), fitted to
    // the window as it is now, with black bars around it.
    void Redraw() {
        Target target;
        if (!Acquire(target)) return;
        DrawWhole(target);
    }

    void DrawWhole(Target& target) {
        SDL_Surface* drawn = shadow_ ? shadow_ : target.surface;
        SDL_FillRect(drawn, nullptr, SDL_MapRGB(drawn->format, 0, 0, 0));
        if (pictureValid_) {
            ScaleFrame(picture_.Frame(), PixelRect{0, 0, kScreenWidth, kScreenHeight}, map_, colours_, target.pixels,
                       target.pitch);
        }
        Release(target, true);
        SDL_UpdateWindowSurface(window_);
        redrawDue_ = false;
    }

    // The window's surface as it is now; a new size or pixel format gets a
    // new scale map and colours. False when the window has no surface.
    bool Acquire(Target& target) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return false;
        const bool fresh = surface != surface_ || surface->w != map_.outputWidth || surface->h != map_.outputHeight ||
                           surface->format->format != format_;
        if (fresh) {
            surface_ = surface;
            format_ = surface->format->format;
            map_ = MakeScaleMap(surface->w, surface->h);
            if (shadow_) SDL_FreeSurface(shadow_);
            shadow_ = nullptr;
            // the pixels are drawn 32 bits at a time; any other surface gets
            // them through a 32-bit copy that SDL converts
            if (surface->format->BytesPerPixel != 4 || surface->pitch % 4 != 0) {
                shadow_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
                if (!shadow_) return false;
            }
            const SDL_PixelFormat* drawn = shadow_ ? shadow_->format : surface->format;
            for (std::size_t i = 0; i < VgaPalette.size(); ++i) {
                colours_[i] = SDL_MapRGB(drawn, VgaPalette[i].r, VgaPalette[i].g, VgaPalette[i].b);
            }
        }
        SDL_Surface* drawn = shadow_ ? shadow_ : surface;
        if (SDL_MUSTLOCK(drawn) && SDL_LockSurface(drawn) != 0) return false;
        target.surface = surface;
        target.pixels = static_cast<std::uint32_t*>(drawn->pixels);
        target.pitch = drawn->pitch / 4;
        target.fresh = fresh;
        return true;
    }

    // Done drawing: the copy, where there is one, goes into the surface,
    // whole or the updated rectangles.
    void Release(Target& target, bool whole) {
        SDL_Surface* drawn = shadow_ ? shadow_ : target.surface;
        if (SDL_MUSTLOCK(drawn)) SDL_UnlockSurface(drawn);
        if (!shadow_) return;
        if (whole) {
            SDL_BlitSurface(shadow_, nullptr, target.surface, nullptr);
        } else {
            for (SDL_Rect rect : updates_) {
                SDL_Rect to = rect;
                SDL_BlitSurface(shadow_, &rect, target.surface, &to);
            }
        }
    }

    // Keys the window acts on itself.
    void HandleKeyDown(const SDL_Keysym& key, bool repeat) {
        const bool ctrl = (key.mod & KMOD_CTRL) != 0;
        const bool alt = (key.mod & KMOD_ALT) != 0;
        // Ctrl-C in the window breaks off the program as it does in the terminal
        if (key.sym == SDLK_c && ctrl && !alt) throw ProgramExit{130};
        if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && alt && !repeat) {
            const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            redrawDue_ = true;
        }
    }

    void PushPressedKey(const SDL_Keysym& key, KeyBuffer& keys) {
        const bool alt = (key.mod & KMOD_ALT) != 0;
        if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && alt) return;  // the fullscreen switch
        const PressedKey pressed = MapPressedKey(key.sym, (key.mod & KMOD_NUM) != 0);
        if (pressed.kind == PressedKey::Kind::Char) keys.PushChar(pressed.code);
        if (pressed.kind == PressedKey::Kind::Scan) keys.PushScan(pressed.code);
    }

    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;  // the window's surface the map was made for
    SDL_Surface* shadow_ = nullptr;   // the 32-bit copy, for a surface of another depth
    std::uint32_t format_ = SDL_PIXELFORMAT_UNKNOWN;
    ScaleMap map_;
    std::array<std::uint32_t, 256> colours_{};  // the palette in the surface's pixel format
    WindowPicture picture_;                      // the picture the window shows
    std::vector<PixelRect> changed_;             // the output rectangles it updates
    std::vector<SDL_Rect> updates_;
    bool pictureValid_ = false;
    bool redrawDue_ = false;
    bool shown_ = false;
    bool titlePaused_ = false;
    int connectionFd_ = WindowConnectionFd(window_);
    void* xDisplay_ = WindowXDisplay(window_);  // for the count of events Xlib holds
    std::string title_;  // the title without " - paused"
    bool placed_ = false;
    int placeX_ = 0;
    int placeY_ = 0;
};

// The video drivers to try: the one asked for in SDL_VIDEODRIVER (unless it
// is SDL's offscreen or dummy driver, which show nothing), or else X and
// Wayland where their displays are named. A bare console or a remote shell
// gets the terminal display instead of a picture on some other screen, so
// SDL is never left to take over the console's graphics by itself.
std::string VideoDrivers() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked) {
        const std::string driver = asked;
        return driver == "offscreen" || driver == "dummy" ? std::string() : driver;
    }
    std::string drivers;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x11 && *x11) drivers = "x11";
    if (wayland && *wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

// How often a display whose server is listening is tried, and the pause
// between two tries.
constexpr int kConnectionTries = 5;
constexpr Uint32 kConnectionRetryMs = 100;

// Xlib ends the process with exit() when the connection to the X server
// breaks (the server killed, an SSH forwarding dropped), by way of its I/O
// error handler, which must not return. Ours takes the program's one restore
// path and says what happened in one line.
int OnDisplayLost(void*) { EndAfterFatalLoss("kivo: the connection to the display was lost", 1); }

// A protocol error, such as a request about a window already gone while the
// window closes, is no reason to end the program, as Xlib's default handler
// (an exit) would: the request had no effect, and the program goes on.
int OnProtocolError(void*, void*) { return 0; }

// SDL loads Xlib itself, so its handlers are set through the loaded library.
// (SDL's own handlers for single requests put the previous one back.)
void WatchDisplayConnection() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    using IoErrorHandler = int (*)(void*);
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    using ErrorHandler = int (*)(void*, void*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    if (auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler"))) set(OnDisplayLost);
    if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"))) set(OnProtocolError);
    dlclose(x11);
}

}  // namespace

std::optional<std::uint8_t> Cp437FromUnicode(char32_t ch) {
    const std::optional<std::uint8_t> code = UnicodeToCp437(ch);
    // control codes come as key presses
    if (!code || !IsLineCharacter(*code)) return std::nullopt;
    return code;
}

void PushTypedText(std::string_view text, KeyBuffer& keys) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Utf8Step step = DecodeUtf8(text.substr(pos));
        pos += step.kind == Utf8Step::Kind::Character ? step.length : 1;
        if (step.kind != Utf8Step::Kind::Character || step.value == U' ') continue;  // the blank comes as its own key press
        if (const auto code = Cp437FromUnicode(step.value)) keys.PushChar(*code);
    }
}

PressedKey MapPressedKey(std::int32_t sdlKeycode, bool numLock) {
    using Kind = PressedKey::Kind;
    switch (sdlKeycode) {
    case SDLK_ESCAPE: return {Kind::Char, keycode::Esc};
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return {Kind::Char, keycode::Enter};
    case SDLK_BACKSPACE: return {Kind::Char, keycode::Backspace};
    case SDLK_TAB: return {Kind::Char, keycode::Tab};
    case SDLK_SPACE: return {Kind::Char, keycode::Space};
    case SDLK_UP: return {Kind::Scan, scan::Up};
    case SDLK_DOWN: return {Kind::Scan, scan::Down};
    case SDLK_LEFT: return {Kind::Scan, scan::Left};
    case SDLK_RIGHT: return {Kind::Scan, scan::Right};
    case SDLK_HOME: return {Kind::Scan, scan::Home};
    case SDLK_END: return {Kind::Scan, scan::End};
    case SDLK_PAGEUP: return {Kind::Scan, scan::PgUp};
    case SDLK_PAGEDOWN: return {Kind::Scan, scan::PgDn};
    case SDLK_INSERT: return {Kind::Scan, scan::Ins};
    case SDLK_DELETE: return {Kind::Scan, scan::Del};
    default: break;
    }
    if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F10) {
        return {Kind::Scan, static_cast<std::uint8_t>(scan::F1 + (sdlKeycode - SDLK_F1))};
    }
    if (numLock) return {};  // the keypad types digits and a point
    switch (sdlKeycode) {
    case SDLK_KP_8: return {Kind::Scan, scan::Up};
    case SDLK_KP_2: return {Kind::Scan, scan::Down};
    case SDLK_KP_4: return {Kind::Scan, scan::Left};
    case SDLK_KP_6: return {Kind::Scan, scan::Right};
    case SDLK_KP_7: return {Kind::Scan, scan::Home};
    case SDLK_KP_1: return {Kind::Scan, scan::End};
    case SDLK_KP_9: return {Kind::Scan, scan::PgUp};
    case SDLK_KP_3: return {Kind::Scan, scan::PgDn};
    case SDLK_KP_0: return {Kind::Scan, scan::Ins};
    case SDLK_KP_PERIOD: return {Kind::Scan, scan::Del};
    default: return {};
    }
}

namespace {

void SetWindowIcon(SDL_Window* window) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(kWindowIconRgba.data()),
                                                           kWindowIconSize, kWindowIconSize, 32, kWindowIconSize * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace

std::unique_ptr<Display> OpenSdlWindow(bool fullScreen) {
    const std::string drivers = VideoDrivers();
    if (drivers.empty()) return nullptr;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    // the console owns SIGINT and SIGTERM; a closed window arrives as its own event
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // closing the window is reported once, as its close event
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // the window's class and name, which desktops match to kivo.desktop and
    // its icon, whatever the program file is called (SDL reads them from the
    // environment; one set by the user stays)
    setenv("SDL_VIDEO_X11_WMCLASS", "kivo", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "kivo", 0);
    // A server that is there but drops the connection while setting it up
    // gets a few more tries, so that a busy or resetting X server does not
    // leave the animation to the terminal by chance.
    for (int tries = 1; SDL_InitSubSystem(SDL_INIT_VIDEO) != 0; ++tries) {
        if (tries == kConnectionTries || !LocalXServerListening(std::getenv("DISPLAY"))) return nullptr;
        SDL_Delay(kConnectionRetryMs);
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // X gets the picture straight into the window's shared memory. SDL would
    // otherwise route the window's surface through an OpenGL texture, which
    // without a graphics card means a software rasteriser with a dozen
    // threads and tens of megabytes for a 320 x 200 picture. Drivers with no
    // surface of their own (Wayland) keep SDL's way.
    if (std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const int scale = DefaultWindowScale(usable.w, usable.h);
    SDL_Window* window = SDL_CreateWindow(std::string(kTitleLine).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                          240 * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE |
                                              (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, 320, 240);
    SetWindowIcon(window);
    auto display = std::make_unique<SdlWindow>(window);
    // the window has to be able to show a picture; where it cannot, the
    // terminal display takes over
    if (!SDL_GetWindowSurface(window)) return nullptr;
    if (std::strcmp(driver, "x11") == 0) WatchDisplayConnection();
    return display;
}

}  // namespace kivo
