// The page's keys as the program's key codes, the same as the window gives:
// characters as their CP437 byte, Enter 13, Backspace 8, Tab 9, ESC 27, and
// the keys without a character (arrows, Home, End, PgUp, PgDn, Ins, Del,
// F1-F10) as their PC scan code. Pure: the key's name as the browser reports
// it (KeyboardEvent.key) in, the key out.
#pragma once

#include <optional>
#include <string_view>

#include <cstdint>

namespace kivo {

// A key as the keyboard buffer takes it.
struct PageKey {
    enum class Kind : std::uint8_t {
        Char,  // `code` is its CP437 byte
        Scan,  // a key without a character: `code` is its PC scan code
    };
    Kind kind = Kind::Char;
    std::uint8_t code = 0;

    static constexpr PageKey Char(std::uint8_t c) { return {Kind::Char, c}; }
    static constexpr PageKey Scan(std::uint8_t c) { return {Kind::Scan, c}; }
    bool operator==(const PageKey&) const = default;
};

struct PageKeyModifiers {
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
};

// The program's key for a pressed key; nothing for a key the program has no
// code for, and for keys held with Ctrl, Alt or Meta, which stay the
// browser's (Ctrl-R reloads, Ctrl-C copies the console's text). A character
// typed with AltGr (Ctrl and Alt together) is the character.
std::optional<PageKey> KeyFromPage(std::string_view key, PageKeyModifiers mods);

}  // namespace kivo
