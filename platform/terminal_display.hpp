// The graphics mode drawn in the terminal itself, with half-block cells.
#pragma once

#include <memory>

#include "platform/display.hpp"
#include "platform/terminal_console.hpp"

namespace kivo {

// The terminal display on the console's output; nullptr when it is no terminal.
std::unique_ptr<Display> OpenTerminalDisplay(TerminalConsole& console);

}  // namespace kivo
