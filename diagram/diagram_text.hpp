// The ladder (or causal) diagram as lines of text for a terminal of 80
// columns: time running down, two rows a beat, the beat's number and the
// pattern's characters at the left. In UTF-8 the rails and throws are drawn
// with braille dots (2 x 4 a cell); otherwise with ASCII strokes, a cell a dot.
#pragma once

#include <string>

#include "diagram/diagram_svg.hpp"
#include "diagram/ladder_diagram.hpp"

namespace kivo {

std::string DiagramText(const Diagram& diagram, DiagramView view, bool utf8);

}  // namespace kivo
