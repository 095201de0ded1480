// The graphics mode in an SDL2 window titled "KIVO v1.0".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "hosts/common/display.hpp"
#include "hosts/common/key_buffer.hpp"

namespace kivo {

// Opens the window (hidden) when SDL can reach a real display; nullptr
// otherwise. A full-screen window is shown full screen (Alt+Enter still
// switches).
std::unique_ptr<Display> OpenSdlWindow(bool fullScreen = false);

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

}  // namespace kivo
