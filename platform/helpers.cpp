/*
 * Converts between text and numbers and wraps console output in two small calls. ParseInteger
 * reads strictly from left to right and reports through Failure where it had to stop. The parsing,
 * rounding and character functions depend on their arguments alone, while WriteNumber and
 * WriteLine pass text to the Platform they are given.
 */
#include "platform/helpers.hpp"

#include "platform/platform.hpp"

#include <cmath>
#include <limits>

namespace kivo {

namespace {

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// Adding one keeps a failure on the very first character apart from the 0 that means success.
ParsedInteger Failure(std::size_t index) { return ParsedInteger{0, index + 1}; }

}  // namespace

ParsedInteger ParseInteger(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i < n && text[i] == '$') {
        ++i;
        if (i == n) return Failure(n);
        std::uint64_t bits = 0;
        for (; i < n; ++i) {
            const int v = HexValue(text[i]);
            if (v < 0) return Failure(i);
            bits = (bits << 4) | static_cast<std::uint64_t>(v);
            // Testing after each digit keeps the 64-bit value from overflowing, however long the
            // text, and lets leading zeros pass.
            if (bits > 0xFFFFFFFFull) return Failure(i);  // more than 32 bits
        }
        // the 32-bit pattern, negated after a "-"
        std::uint32_t pattern = static_cast<std::uint32_t>(bits);
        // Unsigned arithmetic wraps, so "-$1" becomes 0xFFFFFFFF, which is -1.
        if (negative) pattern = 0u - pattern;
        return ParsedInteger{static_cast<std::int32_t>(pattern), 0};
    }
    if (i == n) return Failure(n);
    std::int64_t magnitude = 0;
    // The negative side reaches one further: -2147483648 parses, while 2147483648 fails at its
    // tenth character.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; i < n; ++i) {
        const char ch = text[i];
        if (ch < '0' || ch > '9') return Failure(i);
        magnitude = magnitude * 10 + (ch - '0');
        if (magnitude > limit) return Failure(i);
    }
    return ParsedInteger{static_cast<std::int32_t>(negative ? -magnitude : magnitude), 0};
}

std::int32_t RoundHalfAway(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);  // halves away from zero
    // The clamp comes before the cast, since converting a double outside the target's range is
    // undefined.
    if (rounded >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (rounded <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

std::uint8_t UpperChar(std::uint8_t ch) {
    if (ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(ch - 'a' + 'A');
    return ch;
}

std::string FormatNumber(std::int32_t value) { return std::to_string(value); }

void WriteNumber(Platform& platform, std::int32_t value) { platform.WriteText(FormatNumber(value)); }

void WriteLine(Platform& platform, std::string_view text) {
    platform.WriteText(text);
    platform.WriteLineEnd();
}

}  // namespace kivo
