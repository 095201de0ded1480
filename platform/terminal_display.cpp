/*
 * Gives nullptr for every console, so callers must handle having no display.
 */
#include "platform/terminal_display.hpp"

namespace kivo {

std::unique_ptr<Display> OpenTerminalDisplay(TerminalConsole&) { return nullptr; }

}  // namespace kivo
