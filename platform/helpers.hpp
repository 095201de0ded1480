// Pure number and character helpers of the platform: no state, no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kivo {

struct ParsedInteger {
    std::int32_t value = 0;
    // 0 on success; otherwise the 1-based index of the first character that
    // does not fit, or length + 1 when the text ends too early.
    std::size_t errorPos = 0;
};

// Blanks, an optional sign, then decimal digits or "$" and hex digits, and
// nothing after them.
ParsedInteger ParseInteger(std::string_view text);

// Nearest integer, halves away from zero. Values beyond the 32-bit range clamp
// to it; NaN gives 0.
std::int32_t RoundHalfAway(double value);

// a-z become A-Z; every other code is unchanged.
std::uint8_t UpperChar(std::uint8_t ch);

// Decimal digits with a minus sign if negative, nothing else.
std::string FormatNumber(std::int32_t value);

}  // namespace kivo
