// The graphics mode drawn in the terminal itself, with block cells.
#pragma once

#include <memory>

#include "hosts/common/display.hpp"
#include "hosts/terminal/terminal_cells.hpp"
#include "hosts/terminal/terminal_console.hpp"

namespace kivo {

// The terminal display on the console's output; nullptr when it is no
// terminal (or one that knows no escape sequences, TERM=dumb). 24-bit colour
// when COLORTERM says so, otherwise the 256-colour palette; the cells' shapes
// as ChooseCellShapes finds them from KIVO_CELLS, TERM and the locale.
std::unique_ptr<Display> OpenTerminalDisplay(TerminalConsole& console);

// The terminal display with the given colours and shapes on whatever the
// console's output is.
std::unique_ptr<Display> MakeTerminalDisplay(TerminalConsole& console, CellColours colours,
                                             CellShapes shapes = CellShapes::HalfBlocks);

}  // namespace kivo
