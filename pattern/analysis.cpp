#include "pattern/analysis.hpp"
namespace kivo {
ScanResult ScanPattern(std::string_view) { return {}; }
HandSplit SplitBalls(std::uint8_t, std::int16_t, std::int16_t) { return {}; }
double ComputeVScale(double) { return 0.2; }
bool PreparePattern(Program&) { return false; }
}  // namespace kivo
