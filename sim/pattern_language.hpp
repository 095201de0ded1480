// The characters of the pattern language: the throw digits 0-9, the
// modifiers that change how the throws after them are made (! M O S T +),
// and "." for a beat without a throw. Anything else is refused.
#pragma once

namespace kivo {

// A beat without a throw.
inline constexpr char kEmptyBeat = '.';

constexpr bool IsThrowDigit(char ch) { return ch >= '0' && ch <= '9'; }

// A character that is no beat of its own: it changes the throw that follows.
constexpr bool IsThrowModifier(char ch) {
    return ch == '!' || ch == 'M' || ch == 'O' || ch == 'S' || ch == 'T' || ch == '+';
}

constexpr bool IsPatternCharacter(char ch) { return IsThrowDigit(ch) || IsThrowModifier(ch) || ch == kEmptyBeat; }

}  // namespace kivo
