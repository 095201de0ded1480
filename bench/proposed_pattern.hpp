// A pattern made ready to animate as the dialogs leave it when both are
// answered with Enter: for the benchmarks that time the animation itself.
#pragma once

#include <string>

#include "pattern/analysis.hpp"
#include "sim/program.hpp"

namespace kivo::bench {

inline void PrepareAsProposed(Program& program, const std::string& pattern) {
    program.pattern = pattern;
    const PatternSummary s = ScanPattern(pattern).summary;
    program.sim.presentDivisor = 2;
    program.sim.dotsMode = 0;
    const BallProposal proposal = ProposeBalls(s);
    program.sim.ballCount = proposal.ballCount;
    program.sim.leftBalls = proposal.split.leftBalls;
    program.sim.rightBalls = proposal.split.rightBalls;
    program.sim.vScale = ComputeVScale(s.maxHeight);
    program.sim.lastKey = keycode::Enter;
}

}  // namespace kivo::bench
