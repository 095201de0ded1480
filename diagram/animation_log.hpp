// The throw log of a pattern's animation: the real frame loop run with the
// log attached until it holds enough beats for the diagrams.
#pragma once

#include <functional>

#include "sim/program.hpp"
#include "sim/throw_log.hpp"

namespace kivo {

// Runs the animation of the prepared program (RunAnimation: its dialogs
// answered, its pattern accepted); `beforeFrame`, where given, runs before
// each frame, for a host that counts them. No key is typed: the log is the
// pattern as it plays by itself.
ThrowLog LogAnimation(Program& program, const std::function<void()>& beforeFrame = {});

}  // namespace kivo
