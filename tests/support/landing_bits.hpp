// One hand after the other, one ball a throw: the balls in the air as bits
// (bit k: a ball lands k beats after the next throw's beat), walked here
// apart from the pattern model's states, for the tests to hold its answers
// against.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

using LandingBits = std::uint64_t;

// Nothing where the throw cannot be made: a ball must land now for a throw
// above 0 (none for a 0), and none may be due where it lands.
inline std::optional<LandingBits> BitsAfterThrow(LandingBits state, int height) {
    if (height == 0) return (state & 1) != 0 ? std::nullopt : std::optional<LandingBits>(state >> 1);
    if ((state & 1) == 0) return std::nullopt;
    const LandingBits rest = state >> 1;
    const LandingBits lands = LandingBits{1} << (height - 1);
    if ((rest & lands) != 0) return std::nullopt;
    return rest | lands;
}

// The throws written as digits, from `from`.
inline std::optional<LandingBits> WalkBits(LandingBits from, std::string_view throws) {
    std::optional<LandingBits> at = from;
    for (const char height : throws) {
        if (at) at = BitsAfterThrow(*at, height - '0');
    }
    return at;
}

// "1101": the next beat first.
inline LandingBits BitsOf(std::string_view text) {
    LandingBits state = 0;
    for (std::size_t bit = 0; bit < text.size(); ++bit) state |= LandingBits{text[bit] == '1'} << bit;
    return state;
}

inline LandingBits GroundBits(int balls) { return balls <= 0 ? 0 : (LandingBits{1} << balls) - 1; }

// A plain siteswap's throws: digits, '.' a throw of 0, the own language's
// modifiers (!, M, O, S, T) left out.
inline std::vector<int> DigitThrows(std::string_view pattern) {
    std::vector<int> throws;
    for (const char ch : pattern) {
        if (ch >= '0' && ch <= '9') throws.push_back(ch - '0');
        else if (ch == '.') throws.push_back(0);
    }
    return throws;
}

inline std::string DigitText(const std::vector<int>& throws) {
    std::string text;
    for (const int height : throws) text += static_cast<char>('0' + height);
    return text;
}

// Before the first throw as written: the landings still to come of the
// throws of the periods before it.
inline LandingBits BitsBeforeFirst(const std::vector<int>& throws) {
    LandingBits state = 0;
    const int n = static_cast<int>(throws.size());
    for (int back = 1; back <= 64 && n > 0; ++back) {
        const int height = throws[static_cast<std::size_t>(((-back) % n + n) % n)];
        if (height - back >= 0 && height - back < 64) state |= LandingBits{1} << (height - back);
    }
    return state;
}

// The fewest throws (0 to `highest`) from one state to another, breadth first.
inline std::optional<int> FewestThrows(LandingBits from, LandingBits to, int highest = 9) {
    std::map<LandingBits, int> seen{{from, 0}};
    std::deque<LandingBits> queue{from};
    while (!queue.empty()) {
        const LandingBits at = queue.front();
        queue.pop_front();
        if (at == to) return seen[at];
        for (int height = 0; height <= highest; ++height) {
            const std::optional<LandingBits> next = BitsAfterThrow(at, height);
            if (next && seen.emplace(*next, seen[at] + 1).second) queue.push_back(*next);
        }
    }
    return std::nullopt;
}

}  // namespace kivo
