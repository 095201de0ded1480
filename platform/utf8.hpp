// UTF-8, the terminal's and the window's text encoding: one decoder and one
// encoder, pure (no state, no I/O).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kivo {

// What the bytes at the front of a piece of UTF-8 are.
struct Utf8Step {
    enum class Kind {
        Character,   // a whole character of `length` bytes
        Incomplete,  // the valid start of a character whose other bytes have not come (yet)
        Invalid,     // the first byte starts no valid character
    };
    Kind kind = Kind::Invalid;
    char32_t value = 0;      // the character, for Kind::Character
    std::size_t length = 1;  // bytes it takes (1 for Invalid, the bytes seen for Incomplete)
};

// Decodes the character at the front of `bytes` (which must not be empty).
// Overlong forms, surrogates and values beyond U+10FFFF are invalid, and so
// is a lead byte followed by a byte that cannot continue it.
Utf8Step DecodeUtf8(std::string_view bytes);

// The characters of a piece of UTF-8 as typing takes them: each whole
// character is one, and so is each byte that starts none.
std::size_t Utf8Characters(std::string_view bytes);

// The UTF-8 bytes of `ch`, appended to `out`.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace kivo
