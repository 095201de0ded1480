// The beat sequencer: walks Pattern one beat at a time during the animation.
#pragma once

#include "sim/program.hpp"

namespace kivo {

// Places pos on the first beat to play, collecting the modifiers passed.
void PreRoll(Program& program);

// Counts the frame; on a beat launches the throw due and moves to the next beat.
void BeatStep(Program& program);

// The beat threshold for the ball count: a beat falls when tick exceeds it.
double BeatThreshold(const SimState& sim);

}  // namespace kivo
