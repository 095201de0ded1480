// Flight and catch of one ball per frame.
#pragma once

#include "sim/program.hpp"

namespace kivo {

// One frame of a ball in the air: it moves, gravity and drag slow it, and it
// stops at hand level.
void FlightStep(Ball& ball);

// Advances ball i by one frame: a flight step in the air, a hand step in a hand.
void MoveBall(Program& program, int i);

}  // namespace kivo
