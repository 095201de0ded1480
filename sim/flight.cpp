#include "sim/flight.hpp"
namespace kivo {
void MoveBall(Program&, int) {}
}  // namespace kivo
