#include "sim/launch.hpp"
namespace kivo {
bool BallVisible(const SimState&, int) { return false; }
void PlaceBalls(Program&) {}
void LaunchThrow(Program&) {}
}  // namespace kivo
