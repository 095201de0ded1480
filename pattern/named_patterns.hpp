// A short library of well-known patterns with the names jugglers give them,
// for kivo --list and the page's presets. Every one is a siteswap that the
// prompt takes as it stands (digits only: a name is never typed).
#pragma once

#include <array>
#include <string_view>

namespace kivo {

struct NamedPattern {
    std::string_view pattern;
    std::string_view name;
    std::string_view description;
};

inline constexpr std::array kNamedPatterns = {
    NamedPattern{"3", "Cascade", "three balls, each thrown across to the other hand; where most jugglers begin"},
    NamedPattern{"4", "Fountain", "four balls, two in each hand, the hands taking turns"},
    NamedPattern{"5", "Five-ball cascade", "the cascade with five balls, thrown higher"},
    NamedPattern{"6", "Six-ball fountain", "three balls in each hand, the hands taking turns"},
    NamedPattern{"7", "Seven-ball cascade", "the cascade with seven balls"},
    NamedPattern{"40", "Two in one hand", "two balls juggled by one hand while the other rests"},
    NamedPattern{"31", "Two-ball shower", "two balls going round: one thrown across high, one passed back low"},
    NamedPattern{"51", "Shower", "three balls going round in a circle, high one way and passed low the other"},
    NamedPattern{"71", "Four-ball shower", "the shower with four balls"},
    NamedPattern{"53", "Half-shower", "four balls, one hand throwing higher than the other"},
    NamedPattern{"441", "Four-four-one", "three balls: two high throws that stay in their hand, then a quick pass"},
    NamedPattern{"531", "Five-three-one", "three balls: a high throw, a cascade throw and a quick pass"},
    NamedPattern{"423", "Four-two-three", "three balls: a throw that stays, a held beat and a throw across"},
    NamedPattern{"52512", "Baby juggling", "three balls: high throws with a quick pass and two held beats between them"},
    NamedPattern{"55050", "The snake", "three balls thrown high in turn, with gaps between them"},
    NamedPattern{"55500", "Three-ball flash", "all three balls in the air at once, then two beats with empty hands"},
    NamedPattern{"7131", "High-low", "three balls: one very high, passes and a cascade throw under it"},
    NamedPattern{"633", "Six-three-three", "four balls: a high throw that stays in its hand and two cascade throws"},
    NamedPattern{"534", "Five-three-four", "four balls: a cascade of mixed heights"},
    NamedPattern{"744", "Seven-four-four", "five balls: a high throw across and two that stay in their hands"},
    NamedPattern{"94444", "Nine-four-four-four-four", "five balls: the four-ball fountain with one very high throw"},
    NamedPattern{"97531", "Nine-seven-five-three-one", "five balls thrown from very high down to a pass, one after another"},
};

}  // namespace kivo
