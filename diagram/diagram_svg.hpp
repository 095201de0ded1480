// The ladder and causal diagrams as SVG 1.1 documents: time running down,
// a rail a hand, the beats numbered at the left with the pattern's characters
// beside them.
#pragma once

#include <string>
#include <string_view>

#include "diagram/ladder_diagram.hpp"

namespace kivo {

enum class DiagramView { Ladder, Causal };

// Where the drawing puts things, in the SVG's units: a beat's line is at
// top + beat * beatHeight; hand h's rail at firstRail + h * railGap.
struct DiagramLayout {
    double top = 52;
    double beatHeight = 26;
    double firstRail = 104;
    double railGap = 136;
    double width = 0;
    double height = 0;
};
DiagramLayout LayoutOf(const Diagram& diagram);

// The document for `pattern` (written into its title). With `tracker`, a line
// across the rails at the top, id "tracker", for a page to move.
std::string DiagramSvg(const Diagram& diagram, DiagramView view, std::string_view pattern, bool tracker = false);

}  // namespace kivo
