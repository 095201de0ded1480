/*
 * Shows the program's frames in an SDL window and turns the window's key and text events into
 * entries of a KeyBuffer. OpenSdlWindow sets up SDL and hands the window, renderer and streaming
 * texture to SdlWindow, which owns them from then on. A frame goes through ConvertFrame into that
 * texture and then through Redraw, which scales it to the window directly or by way of an enlarged
 * copy. Enter and Leave switch shown_; while it is false, PumpEvents still drains the queue but
 * passes no keys on.
 */
#include "platform/sdl_window.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/key_decoder.hpp"
#include "platform/platform.hpp"

namespace kivo {

namespace {

// Decodes one UTF-8 sequence at `pos`; a byte that starts no valid sequence
// is skipped and gives nothing.
std::optional<char32_t> NextCharacter(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    // Stays 0 for bytes that cannot lead a sequence, 80 to C1 and F5 to FF, which then fall
    // through to the skip at the end.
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
    // A sequence cut off by the end of the text is not read past it; its lead byte is skipped like
    // any other bad one.
    if (length > 0 && pos + length <= text.size()) {
        bool valid = true;
        for (int i = 1; i < length && valid; ++i) {
            const unsigned char next = byte(pos + i);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E2 82 AC goes from 2 to 130 to 8364, which is
            // U+20AC.
            value = (value << 6) | (next & 0x3F);
        }
        // overlong forms, surrogates and values past U+10FFFF are no characters
        const char32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        if (valid && value >= least && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
            pos += length;
            return value;
        }
    }
    // Moving by one byte only lets a valid character right after a broken lead still be found.
    ++pos;
    return std::nullopt;
}

class SdlWindow final : public Display {
public:
    SdlWindow(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* picture)
        : window_(window), renderer_(renderer), picture_(picture), argb_(PaletteToArgb(VgaPalette)) {
        SDL_RendererInfo info{};
        // Redraw leaves out the enlarged copy when this is set; a failed query counts as not
        // software.
        software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }

    ~SdlWindow() override {
        // Textures belong to the renderer and the renderer to the window, so they go in that
        // order.
        if (upscaled_) SDL_DestroyTexture(upscaled_);
        SDL_DestroyTexture(picture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_EnableScreenSaver();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // An empty mask means no other SDL subsystem is in use, and only then is the whole library
        // shut down.
        if (SDL_WasInit(0) == 0) SDL_Quit();
    }

    void Enter() override {
        SDL_ShowWindow(window_);
        // Puts the window back where the last Leave found it; before any position is saved it
        // stays where it was created.
        if (placed_) SDL_SetWindowPosition(window_, placeX_, placeY_);
        SDL_RaiseWindow(window_);
        SDL_DisableScreenSaver();
        shown_ = true;
        // the graphics mode starts on a black screen
        pictureValid_ = false;
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
    }

    void Leave() override {
        // The position of a fullscreen window is not one to come back to, so the last windowed one
        // is kept.
        if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN)) {
            SDL_GetWindowPosition(window_, &placeX_, &placeY_);
            placed_ = true;
        }
        SDL_HideWindow(window_);
        SDL_EnableScreenSaver();
        shown_ = false;
    }

    void Present(const FrameBuffer& frame) override {
        void* pixels = nullptr;
        int pitchBytes = 0;
        // When the texture cannot be locked, this frame is dropped and the window keeps what it
        // shows.
        if (SDL_LockTexture(picture_, nullptr, &pixels, &pitchBytes) != 0) return;
        // SDL gives the pitch in bytes, ConvertFrame counts it in 4-byte pixels.
        ConvertFrame(frame, argb_, static_cast<std::uint32_t*>(pixels), pitchBytes / 4);
        SDL_UnlockTexture(picture_);
        pictureValid_ = true;
        Redraw();
    }

    void PumpEvents(KeyBuffer& keys) override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_QUIT:
                // A request to quit arrives as Esc (27), so whoever reads the keys decides how to
                // end.
                if (shown_) keys.PushChar(27);
                break;
            case SDL_WINDOWEVENT:
                HandleWindowEvent(event.window, keys);
                break;
            case SDL_KEYDOWN:
                // This comes before the push because Ctrl-C throws ProgramExit from here, and then
                // no key is stored for it.
                if (shown_) HandleKeyDown(event.key.keysym, event.key.repeat != 0);
                if (shown_) PushPressedKey(event.key.keysym, keys);
                break;
            case SDL_TEXTINPUT:
                // Letters, digits and signs are taken from the text event, where the keyboard
                // layout is already applied; the table in MapPressedKey has no entries for them.
                if (shown_) PushTypedText(event.text.text, keys);
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                // A reset loses what was drawn into a render target, so the copy is dropped and
                // the next Redraw builds it again.
                DropUpscaled();
                break;
            default:
                break;
            }
        }
    }

    bool ProvidesKeys() const override { return true; }

private:
    void HandleWindowEvent(const SDL_WindowEvent& event, KeyBuffer& keys) {
        switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            if (shown_) keys.PushChar(27);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The enlargement factor was chosen for the old output size.
            DropUpscaled();
            // a slow animation presents seldom: the new size shows at once
            if (shown_ && pictureValid_) Redraw();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            if (shown_ && pictureValid_) Redraw();
            break;
        default:
            break;
        }
    }

    // Shows the picture last presented, fitted to the window as it is now.
    void Redraw() {
        // a software renderer gets the direct nearest-neighbour scale: the
        // smooth one would cost it most of a frame
        if (!upscaled_ && !software_) MakeUpscaled();
        // The clears below use this colour, which makes the bars around the 4:3 area black in a
        // window of another shape.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        if (upscaled_) {
            // crisp pixels first, then one smooth scale to the window's 4:3 area
            SDL_SetRenderTarget(renderer_, upscaled_);
            SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
            // The window becomes the target again before the enlarged copy is read, as a texture
            // cannot be source and target at once.
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderClear(renderer_);
            SDL_RenderCopy(renderer_, upscaled_, nullptr, nullptr);
        } else {
            SDL_RenderClear(renderer_);
            SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        }
        SDL_RenderPresent(renderer_);
    }

    // Keys the window acts on itself.
    void HandleKeyDown(const SDL_Keysym& key, bool repeat) {
        const bool ctrl = (key.mod & KMOD_CTRL) != 0;
        const bool alt = (key.mod & KMOD_ALT) != 0;
        // Ctrl-C in the window breaks off the program as it does in the terminal
        if (key.sym == SDLK_c && ctrl && !alt) throw ProgramExit{130};
        // Key repeats are ignored, or holding Alt-Enter would flip the window back and forth.
        if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && alt && !repeat) {
            const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            DropUpscaled();
        }
    }

    void PushPressedKey(const SDL_Keysym& key, KeyBuffer& keys) {
        const bool alt = (key.mod & KMOD_ALT) != 0;
        if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && alt) return;  // the fullscreen switch
        // The NumLock state goes along because it decides whether the keypad acts as cursor keys.
        const PressedKey pressed = MapPressedKey(key.sym, (key.mod & KMOD_NUM) != 0);
        if (pressed.kind == PressedKey::Kind::Char) keys.PushChar(pressed.code);
        if (pressed.kind == PressedKey::Kind::Scan) keys.PushScan(pressed.code);
    }

    // The null pointer is what tells Redraw to build a new copy, so this may be called at any
    // time, also twice in a row.
    void DropUpscaled() {
        if (upscaled_) SDL_DestroyTexture(upscaled_);
        upscaled_ = nullptr;
    }

    void MakeUpscaled() {
        int outputWidth = 0;
        int outputHeight = 0;
        // On failure upscaled_ stays null and Redraw falls back to the direct copy.
        if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) return;
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        int maxFactor = 8;
        // A limit of 0 means the renderer names none. With 2048 in both directions the width
        // allows 2048 / 320 = 6 and the height 10, so the factor is at most 6.
        if (info.max_texture_width > 0) maxFactor = std::min(maxFactor, info.max_texture_width / kScreenWidth);
        if (info.max_texture_height > 0) maxFactor = std::min(maxFactor, info.max_texture_height / kScreenHeight);
        const int factor = UpscaleFactor(outputWidth, outputHeight, std::max(1, maxFactor));
        upscaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      kScreenWidth * factor, kScreenHeight * factor);
        // Only the last step to the window is smoothed; the whole-number enlargement before it
        // uses the nearest-pixel mode of picture_.
        if (upscaled_) SDL_SetTextureScaleMode(upscaled_, SDL_ScaleModeLinear);
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* picture_;
    // Null until Redraw first needs it and after each DropUpscaled; with a software renderer it
    // stays null.
    SDL_Texture* upscaled_ = nullptr;
    std::array<std::uint32_t, 256> argb_;
    bool software_ = false;
    // False from Enter until the next successful Present, so a resize or expose in between does
    // not bring back a frame shown before the last Leave.
    bool pictureValid_ = false;
    bool shown_ = false;
    // Set once Leave has saved a windowed position in placeX_ and placeY_.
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
    // A variable that is set but empty counts as not set.
    if (asked && *asked) {
        const std::string driver = asked;
        return driver == "offscreen" || driver == "dummy" ? std::string() : driver;
    }
    std::string drivers;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x11 && *x11) drivers = "x11";
    // With both displays named the result is "x11,wayland", a list SDL tries from left to right.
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
    // Ends for any input, since NextCharacter moves pos by at least one byte. Characters the code
    // page lacks are dropped.
    while (pos < text.size()) {
        const auto ch = NextCharacter(text, pos);
        if (!ch || *ch == U' ') continue;  // the blank comes as its own key press
        if (const auto code = Cp437FromUnicode(*ch)) keys.PushChar(*code);
    }
}

PressedKey MapPressedKey(std::int32_t sdlKeycode, bool numLock) {
    using Kind = PressedKey::Kind;
    // These keys mean the same whatever NumLock says; the keypad's digits wait for the second
    // switch.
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
    // Relies on both the SDL codes and the scan codes running in sequence: F3 gives scan::F1 + 2.
    if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F10) {
        return {Kind::Scan, static_cast<std::uint8_t>(scan::F1 + (sdlKeycode - SDLK_F1))};
    }
    if (numLock) return {};  // the keypad types digits and a point
    // Reached only with NumLock off, where the keypad doubles as the cursor block. Keypad 5 has no
    // entry and takes the default.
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
    // On 1920 x 1080 the width allows 6 and the height (1080 - 32) / 240 = 4, so the window opens
    // at 1280 x 960.
    const int byHeight = (usableHeight - kTitleBar) / 240;
    return std::max(1, std::min(byWidth, byHeight));
}

std::array<std::uint32_t, 256> PaletteToArgb(const std::array<Rgb, 256>& palette) {
    std::array<std::uint32_t, 256> argb{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // The top byte makes each colour opaque: red 255, green 128, blue 0 becomes 0xFFFF8000.
        argb[i] = 0xFF000000u | (std::uint32_t{palette[i].r} << 16) | (std::uint32_t{palette[i].g} << 8) |
                  std::uint32_t{palette[i].b};
    }
    return argb;
}

void ConvertFrame(const FrameBuffer& frame, const std::array<std::uint32_t, 256>& argb, std::uint32_t* dest,
                  int pitch) {
    const std::uint8_t* source = frame.pixels.data();
    for (int y = 0; y < kScreenHeight; ++y) {
        // Rows start `pitch` pixels apart, which may be more than the picture's width; the rest of
        // each row is left untouched.
        std::uint32_t* row = dest + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = 0; x < kScreenWidth; ++x) row[x] = argb[source[x]];
        source += kScreenWidth;
    }
}

int UpscaleFactor(int outputWidth, int outputHeight, int maxFactor) {
    // the 4:3 area: 320 x 240 logical units letterboxed into the output
    const long long areaHeight = std::min<long long>(outputHeight, static_cast<long long>(outputWidth) * 3 / 4);
    const long long areaWidth = std::min<long long>(outputWidth, static_cast<long long>(outputHeight) * 4 / 3);
    // Rounded up, so that the copy is reduced rather than stretched unless the cap below steps in.
    // For 1280 x 960 the height gives 5 and the width 4, so the factor is 5 and a copy of 1600 x
    // 1000 is scaled down.
    const long long byHeight = (areaHeight + kScreenHeight - 1) / kScreenHeight;
    const long long byWidth = (areaWidth + kScreenWidth - 1) / kScreenWidth;
    const long long factor = std::max({1LL, byHeight, byWidth});
    return static_cast<int>(std::min<long long>(factor, std::max(1, maxFactor)));
}

std::unique_ptr<Display> OpenSdlWindow() {
    const std::string drivers = VideoDrivers();
    // Without a display to use, SDL is not even started and the caller gets null.
    if (drivers.empty()) return nullptr;
    // The driver is chosen while the video subsystem starts, so this hint must be set before
    // SDL_InitSubSystem.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    // the console owns SIGINT and SIGTERM; a closed window arrives as its own event
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // closing the window is reported once, as its close event
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    // Tested again on the driver really chosen, since a list such as "x11,dummy" in
    // SDL_VIDEODRIVER passes VideoDrivers.
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }

    SDL_Rect usable{0, 0, 640, 480};
    // The whole display serves where the usable part is not known.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const int scale = DefaultWindowScale(usable.w, usable.h);
    // Created hidden; it appears with the first Enter.
    SDL_Window* window = SDL_CreateWindow("KIVO v1.0", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                          240 * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, 320, 240);
    // no vsync: the retrace clock paces the frames, presenting must not block
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    // The slower renderer is the fallback, and SdlWindow then detects it and scales directly.
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    // Stays null when either the renderer or the texture fails, so one clean-up below serves both
    // cases.
    SDL_Texture* picture = nullptr;
    if (renderer) {
        // 200 rows spread over 240 logical units make each pixel 1.2 times as tall as it is wide,
        // which gives the 4:3 picture.
        SDL_RenderSetLogicalSize(renderer, 320, 240);
        picture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                    kScreenHeight);
    }
    if (!picture) {
        if (renderer) SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
    // From here on the destructor releases all three and the video subsystem.
    return std::make_unique<SdlWindow>(window, renderer, picture);
}

}  // namespace kivo
