// A short library of well-known patterns with the names jugglers give them,
// for kivo --list and the page's presets. Every one is a siteswap that the
// prompt takes as it stands (digits only: a name is never typed); the passing
// patterns at the end are written in the jugglers' notation, which reads two
// jugglers.
#pragma once

#include <array>
#include <string_view>

#include "platform/notation.hpp"

namespace kivo {

// One entry of the library. The views do not own their text, so entries should be built from
// string literals, as below, or from other storage that outlives them.
struct NamedPattern {
    // The text a reader receives, so it must be valid in the entry's notation. For a digit pattern
    // the average is the ball count: "97531" sums to 25 over 5 throws, which makes five balls.
    std::string_view pattern;
    std::string_view name;
    std::string_view description;
    // Selects the reader, as in PreparePattern. The default suits digit patterns; an entry with
    // angle brackets has to name Standard, because the program's own language refuses those
    // characters.
    Notation notation = Notation::Own;
};

// The array's length and element type are deduced from the entries, so a new one needs no count
// changed but must spell out NamedPattern. Keep a digit pattern's average whole, or ProposeBalls
// raises its warning: "7131" gives 12 over 4, three balls. In the passing patterns both jugglers
// throw on each beat, so the sums of the beats are averaged instead: "<4p|3><3|4p>" has 7 in both
// beats, hence seven balls.
inline constexpr std::array kNamedPatterns = {
    NamedPattern{"3", "Cascade", "three balls, each thrown across; where most jugglers begin"},
    NamedPattern{"4", "Fountain", "four balls, two in each hand, the hands taking turns"},
    NamedPattern{"5", "Five-ball cascade", "the cascade with five balls, thrown higher"},
    NamedPattern{"6", "Six-ball fountain", "three balls in each hand, the hands taking turns"},
    NamedPattern{"7", "Seven-ball cascade", "the cascade with seven balls"},
    NamedPattern{"40", "Two in one hand", "one hand juggles two balls while the other rests"},
    NamedPattern{"31", "Two-ball shower", "two balls round in a circle"},
    NamedPattern{"51", "Shower", "three balls round in a circle, high one way, passed low back"},
    NamedPattern{"71", "Four-ball shower", "the shower with four balls"},
    NamedPattern{"53", "Half-shower", "four balls, one hand throwing higher than the other"},
    NamedPattern{"441", "Four-four-one", "three balls; two high throws that stay, then a quick pass"},
    NamedPattern{"531", "Five-three-one", "three balls; a high throw, a cascade throw, a quick pass"},
    NamedPattern{"423", "Four-two-three", "three balls; a throw that stays, a held beat, one across"},
    NamedPattern{"52512", "Baby juggling", "three balls; high throws with a pass and holds between"},
    NamedPattern{"55050", "The snake", "three balls thrown high in turn, with gaps between"},
    NamedPattern{"55500", "Three-ball flash", "three balls all in the air at once, then empty hands"},
    NamedPattern{"7131", "High-low", "three balls; one very high over passes and a cascade throw"},
    NamedPattern{"633", "Six-three-three", "four balls; a high throw that stays, two cascade throws"},
    NamedPattern{"534", "Five-three-four", "four balls in a cascade of mixed heights"},
    NamedPattern{"744", "Seven-four-four", "five balls; a high throw across and two that stay"},
    NamedPattern{"94444", "Nine-four-four-four-four", "five balls, one very high throw in a fountain"},
    NamedPattern{"97531", "Nine-seven-five-three-one", "five balls, from very high down to a pass"},
    NamedPattern{"<3p|3p>", "Ultimates", "six balls, every throw a pass", Notation::Standard},
    NamedPattern{"<3p|3p><3|3>", "Two-count", "six balls, one pass in two", Notation::Standard},
    NamedPattern{"<3p|3p><3|3><3|3>", "Three-count", "one pass in three", Notation::Standard},
    NamedPattern{"<3p|3p><3|3><3|3><3|3>", "Four-count", "one pass in four", Notation::Standard},
    NamedPattern{"<4p|3><3|4p>", "Seven-ball two-count", "seven balls, 4s passed", Notation::Standard},
};

}  // namespace kivo
