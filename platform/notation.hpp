// Which language a pattern is written in: the program's own (digits and the
// modifiers ! M O S T . +), or the jugglers' notation, chosen explicitly
// (--notation standard, notation=standard in the page's link). One reading of
// the choice for every tool and the page.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kivo {

enum class Notation : std::uint8_t { Own, Standard };

// "standard" or "kivo" (the program's own); nothing for any other word.
constexpr std::optional<Notation> ParseNotation(std::string_view word) {
    if (word == "standard") return Notation::Standard;
    if (word == "kivo") return Notation::Own;
    return std::nullopt;
}

}  // namespace kivo
