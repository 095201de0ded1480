#include "sim/frame_loop.hpp"
namespace kivo {
void StartAnimation(Program&) {}
bool RunFrame(Program&) { return true; }
void ApplyKey(Program&) {}
AnimationOutcome FinishAnimation(Program&) { return AnimationOutcome::Space; }
AnimationOutcome RunAnimation(Program&) { return AnimationOutcome::Space; }
}  // namespace kivo
