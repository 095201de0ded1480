// Code page 437, the program's text, and its Unicode characters: pure tables
// and conversions (no state, no I/O).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// The Unicode character of a CP437 byte. 0-127 are themselves (ASCII and
// its control codes), 128-255 the characters of the code page.
char32_t Cp437ToUnicode(std::uint8_t code);
// The CP437 byte of a Unicode character: ASCII 0-127 as itself, the code
// page's characters 128-255; nothing for any other character.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);
// CP437 text as UTF-8, appended to `out`.
void AppendCp437AsUtf8(std::string& out, std::string_view cp437);
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace kivo
