#include "hosts/sdl/sdl_window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/terminal/key_decoder.hpp"
#include "platform/platform.hpp"

namespace kivo {

namespace {

// Decodes one UTF-8 sequence at `pos`; a byte that starts no valid sequence
// is skipped and gives nothing.
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    }
    if (length > 0 && pos + length <= text.size()) {
        bool valid = true;
        for (int i = 1; i < length && valid; ++i) {
            const unsigned char next = byte(pos + i);
            valid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        // overlong forms, surrogates and values past U+10FFFF are no characters
        const char32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        if (valid && value >= least && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
            pos += length;
            return value;
        }
    }
    ++pos;
    return std::nullopt;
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
        SDL_DestroyWindow(window_);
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
            shownFrame_ = frame;
            pictureValid_ = true;
            Redraw();
            return;
        }
        Target target;
        if (!Acquire(target)) return;
        if (target.fresh) {
            // a new surface holds nothing yet
            shownFrame_ = frame;
            DrawWhole(target);
            return;
        }
        FindChangedRects(shownFrame_, frame, changed_);
        shownFrame_ = frame;
        updates_.clear();
        for (const PixelRect& band : changed_) {
            const PixelRect out = MapToOutput(map_, band);
            if (out.w == 0) continue;
            ScaleFrame(shownFrame_, band, map_, colours_, target.pixels, target.pitch);
            updates_.push_back(SDL_Rect{out.x, out.y, out.w, out.h});
        }
        Release(target, false);
        // an unchanged frame is presented too, as an empty update, so that
        // every frame reaches the display in its turn
        SDL_UpdateWindowSurfaceRects(window_, updates_.data(), static_cast<int>(updates_.size()));
    }

    void PumpEvents(KeyBuffer& keys) override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_QUIT:
                if (shown_) keys.PushChar(27);
                break;
            case SDL_WINDOWEVENT:
                HandleWindowEvent(event.window, keys);
                break;
            case SDL_KEYDOWN:
                if (shown_) HandleKeyDown(event.key.keysym, event.key.repeat != 0);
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

    void HandleWindowEvent(const SDL_WindowEvent& event, KeyBuffer& keys) {
        switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            if (shown_) keys.PushChar(27);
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
            ScaleFrame(shownFrame_, PixelRect{0, 0, kScreenWidth, kScreenHeight}, map_, colours_, target.pixels,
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
    FrameBuffer shownFrame_;                     // the picture the window shows
    std::vector<PixelRect> changed_;
    std::vector<SDL_Rect> updates_;
    bool pictureValid_ = false;
    bool redrawDue_ = false;
    bool shown_ = false;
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

}  // namespace

std::optional<std::uint8_t> Cp437FromUnicode(char32_t ch) {
    if (ch >= 32 && ch <= 126) return static_cast<std::uint8_t>(ch);
    if (ch < 128) return std::nullopt;  // control codes come as key presses
    return UnicodeToCp437(ch);
}

void PushTypedText(std::string_view text, KeyBuffer& keys) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto ch = NextCharacter(text, pos);
        if (!ch || *ch == U' ') continue;  // the blank comes as its own key press
        if (const auto code = Cp437FromUnicode(*ch)) keys.PushChar(*code);
    }
}

PressedKey MapPressedKey(std::int32_t sdlKeycode, bool numLock) {
    using Kind = PressedKey::Kind;
    switch (sdlKeycode) {
    case SDLK_ESCAPE: return {Kind::Char, 27};
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return {Kind::Char, 13};
    case SDLK_BACKSPACE: return {Kind::Char, 8};
    case SDLK_TAB: return {Kind::Char, 9};
    case SDLK_SPACE: return {Kind::Char, 32};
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

int DefaultWindowScale(int usableWidth, int usableHeight) {
    // room for a title bar above the picture
    constexpr int kTitleBar = 32;
    const int byWidth = usableWidth / 320;
    const int byHeight = (usableHeight - kTitleBar) / 240;
    return std::max(1, std::min(byWidth, byHeight));
}

std::array<std::uint32_t, 256> PaletteToArgb(const std::array<Rgb, 256>& palette) {
    std::array<std::uint32_t, 256> argb{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        argb[i] = 0xFF000000u | (std::uint32_t{palette[i].r} << 16) | (std::uint32_t{palette[i].g} << 8) |
                  std::uint32_t{palette[i].b};
    }
    return argb;
}

PixelRect PictureArea(int outputWidth, int outputHeight) {
    if (outputWidth <= 0 || outputHeight <= 0) return {};
    const long long w = outputWidth;
    const long long h = outputHeight;
    PixelRect area;
    if (w * 3 > h * 4) {
        area.h = outputHeight;
        area.w = static_cast<int>(h * 4 / 3);
    } else {
        area.w = outputWidth;
        area.h = static_cast<int>(w * 3 / 4);
    }
    area.x = (outputWidth - area.w) / 2;
    area.y = (outputHeight - area.h) / 2;
    return area;
}

namespace {

// For each frame line (column or row) the first line of the area that shows
// it: an area line shows the frame line under its centre.
template <std::size_t N>
void FillStarts(std::array<int, N>& starts, int areaSize) {
    constexpr long long kLines = static_cast<long long>(N) - 1;
    int line = 0;
    for (long long source = 0; source <= kLines; ++source) {
        while (line < areaSize && (2LL * line + 1) * kLines / (2LL * areaSize) < source) ++line;
        starts[static_cast<std::size_t>(source)] = line;
    }
}

// `source` cut to the frame.
PixelRect ClipToFrame(PixelRect source) {
    const int left = std::max(source.x, 0);
    const int top = std::max(source.y, 0);
    const int right = static_cast<int>(std::min<long long>(static_cast<long long>(source.x) + source.w, kScreenWidth));
    const int bottom =
        static_cast<int>(std::min<long long>(static_cast<long long>(source.y) + source.h, kScreenHeight));
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

}  // namespace

ScaleMap MakeScaleMap(int outputWidth, int outputHeight) {
    ScaleMap map;
    map.outputWidth = outputWidth;
    map.outputHeight = outputHeight;
    map.area = PictureArea(outputWidth, outputHeight);
    FillStarts(map.columnStart, map.area.w);
    FillStarts(map.rowStart, map.area.h);
    return map;
}

PixelRect MapToOutput(const ScaleMap& map, PixelRect source) {
    const PixelRect clipped = ClipToFrame(source);
    if (clipped.w == 0) return {};
    const int left = map.columnStart[static_cast<std::size_t>(clipped.x)];
    const int right = map.columnStart[static_cast<std::size_t>(clipped.x + clipped.w)];
    const int top = map.rowStart[static_cast<std::size_t>(clipped.y)];
    const int bottom = map.rowStart[static_cast<std::size_t>(clipped.y + clipped.h)];
    if (right <= left || bottom <= top) return {};
    return {map.area.x + left, map.area.y + top, right - left, bottom - top};
}

void FindChangedRects(const FrameBuffer& before, const FrameBuffer& after, std::vector<PixelRect>& rects) {
    rects.clear();
    int top = -1;
    int bottom = -1;  // the band's last changed row
    int left = 0;
    int right = 0;
    const auto endBand = [&] { rects.push_back({left, top, right - left + 1, bottom - top + 1}); };
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::uint8_t* was = before.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        const std::uint8_t* now = after.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        if (std::memcmp(was, now, kScreenWidth) == 0) continue;
        int first = 0;
        while (was[first] == now[first]) ++first;
        int last = kScreenWidth - 1;
        while (was[last] == now[last]) --last;
        if (top >= 0 && y - bottom - 1 > kChangedRowGap) {
            endBand();
            top = -1;
        }
        if (top < 0) {
            top = y;
            left = first;
            right = last;
        } else {
            left = std::min(left, first);
            right = std::max(right, last);
        }
        bottom = y;
    }
    if (top >= 0) endBand();
}

void ScaleFrame(const FrameBuffer& frame, PixelRect source, const ScaleMap& map,
                const std::array<std::uint32_t, 256>& colours, std::uint32_t* dest, int pitch) {
    const PixelRect clipped = ClipToFrame(source);
    const PixelRect out = MapToOutput(map, clipped);
    if (out.w == 0) return;
    for (int y = clipped.y; y < clipped.y + clipped.h; ++y) {
        const int firstRow = map.area.y + map.rowStart[static_cast<std::size_t>(y)];
        const int endRow = map.area.y + map.rowStart[static_cast<std::size_t>(y) + 1];
        if (firstRow == endRow) continue;
        std::uint32_t* const row = dest + static_cast<std::ptrdiff_t>(firstRow) * pitch + out.x;
        const std::uint8_t* pixel = frame.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth + clipped.x;
        std::uint32_t* put = row;
        for (int x = clipped.x; x < clipped.x + clipped.w; ++x) {
            const std::uint32_t colour = colours[*pixel++];
            const int width = map.columnStart[static_cast<std::size_t>(x) + 1] - map.columnStart[static_cast<std::size_t>(x)];
            for (int i = 0; i < width; ++i) *put++ = colour;
        }
        // the other output rows of this frame row are copies of the first
        for (int r = firstRow + 1; r < endRow; ++r) {
            std::memcpy(dest + static_cast<std::ptrdiff_t>(r) * pitch + out.x, row,
                        static_cast<std::size_t>(out.w) * sizeof(std::uint32_t));
        }
    }
}

std::unique_ptr<Display> OpenSdlWindow() {
    const std::string drivers = VideoDrivers();
    if (drivers.empty()) return nullptr;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    // the console owns SIGINT and SIGTERM; a closed window arrives as its own event
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // closing the window is reported once, as its close event
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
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
    SDL_Window* window = SDL_CreateWindow("KIVO v1.0", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                          240 * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, 320, 240);
    auto display = std::make_unique<SdlWindow>(window);
    // the window has to be able to show a picture; where it cannot, the
    // terminal display takes over
    if (!SDL_GetWindowSurface(window)) return nullptr;
    return display;
}

}  // namespace kivo
