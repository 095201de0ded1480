// The graphics mode in an SDL2 window titled "KIVO v1.0".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "gfx/palette.hpp"
#include "platform/display.hpp"
#include "platform/key_buffer.hpp"

namespace kivo {

// Opens the window (hidden) when SDL can reach a real display; nullptr otherwise.
std::unique_ptr<Display> OpenSdlWindow();

// The pure parts of the window, kept apart so they can be checked without a
// display.

// The code page 437 byte of a Unicode character, if it has one. Only the
// printable characters count: ASCII 32..126 as they are and the 128 characters
// of the upper half (å 134, ä 132, ö 148, ...).
std::optional<std::uint8_t> Cp437FromUnicode(char32_t ch);

// Puts the characters of one piece of typed text (UTF-8) into the buffer as
// CP437 codes. Characters without a CP437 code and bytes that are no valid
// UTF-8 are dropped, and so is the blank, which arrives as its own key.
void PushTypedText(std::string_view text, KeyBuffer& keys);

// What a key press without typed text gives.
struct PressedKey {
    enum class Kind { None, Char, Scan };
    Kind kind = Kind::None;
    std::uint8_t code = 0;
};

// Maps an SDL key code (SDL_Keycode) to the program's key: ESC 27, Enter 13,
// Backspace 8, Tab 9 and the blank 32 as characters; arrows, Home, End, PgUp,
// PgDn, Ins, Del and F1..F10 as PC scan codes, the keypad's as well when Num
// Lock is off. Keys that type text (letters, digits, signs) give None: their
// character comes with the text event.
PressedKey MapPressedKey(std::int32_t sdlKeycode, bool numLock);

// The whole multiple of 320 x 240 used as the window's first size: the largest
// that fits the usable screen area with room for the window's title bar, and
// at least 1.
int DefaultWindowScale(int usableWidth, int usableHeight);

// The palette as the window's 32-bit ARGB pixels, opaque.
std::array<std::uint32_t, 256> PaletteToArgb(const std::array<Rgb, 256>& palette);

// Turns one frame of palette indices into ARGB pixels; `pitch` is the length
// of a destination row in pixels.
void ConvertFrame(const FrameBuffer& frame, const std::array<std::uint32_t, 256>& argb, std::uint32_t* dest,
                  int pitch);

// The factor of the whole-pixel upscale made before the smooth scale into
// the window: the smallest whose picture is at least as large as the 4:3
// area shown in an output of the given size, at most `maxFactor`.
int UpscaleFactor(int outputWidth, int outputHeight, int maxFactor);

}  // namespace kivo
