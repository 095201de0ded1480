// The jugglers' notation at the prompt: its reading refused with the reason,
// or the balls it fixes shown as the dialogs' lines, then the key that starts
// the display.
#pragma once

#include "sim/program.hpp"

namespace kivo {

// PreparePattern for the jugglers' notation. True when the pattern is accepted.
bool PrepareNotationPattern(Program& program);

}  // namespace kivo
