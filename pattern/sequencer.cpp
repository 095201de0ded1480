/*
 * Defines two steps that take the program and leave it unchanged.
 */
#include "pattern/sequencer.hpp"
namespace kivo {
void PreRoll(Program&) {}
void BeatStep(Program&) {}
}  // namespace kivo
