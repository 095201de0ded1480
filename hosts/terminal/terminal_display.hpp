// The graphics mode drawn in the terminal itself, with block cells.
#pragma once

#include <memory>
#include <string>

#include "hosts/common/display.hpp"
#include "hosts/terminal/terminal_cells.hpp"
#include "hosts/terminal/terminal_console.hpp"

namespace kivo {

// The character set of the locale the environment names (LC_ALL, LC_CTYPE,
// LANG), as the C library reports it once that locale is set: "UTF-8",
// "ANSI_X3.4-1968" for C and POSIX (and where none is named), "ISO-8859-1"...
// For a locale that is not installed, the character set its name holds after
// its dot; empty where it holds none. The process's locale stays as it was.
std::string LocaleCharacterSet();

// The terminal display on the console's output; nullptr when it is no
// terminal (or one that knows no escape sequences, TERM=dumb). 24-bit colour
// when COLORTERM says so, otherwise the 256-colour palette; the cells' shapes
// as ChooseCellShapes finds them from KIVO_CELLS, TERM and the locale's
// character set.
std::unique_ptr<Display> OpenTerminalDisplay(TerminalConsole& console);

// The terminal display with the given colours and shapes on whatever the
// console's output is.
std::unique_ptr<Display> MakeTerminalDisplay(TerminalConsole& console, CellColours colours,
                                             CellShapes shapes = CellShapes::HalfBlocks);

}  // namespace kivo
