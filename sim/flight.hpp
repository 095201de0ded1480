// Flight and catch of one ball per frame.
#pragma once

#include "sim/program.hpp"

namespace kivo {

// Advances ball i by one frame: a flight step in the air, a hand step in a hand.
void MoveBall(Program& program, int i);

}  // namespace kivo
