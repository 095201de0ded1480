// Pattern analysis and the ball-count dialogs.
#pragma once

#include <cstdint>
#include <string_view>

#include "frontend/program.hpp"

namespace kivo {

struct PatternSummary {
    std::uint8_t throwCount = 0;
    std::int16_t throwSum = 0;
    std::int16_t leftThrows = 0;
    std::int16_t rightThrows = 0;
    std::int16_t skipCount = 0;
    double maxHeight = 0;
};

enum class ScanRejection { None, InvalidCharacter, NoThrow };

struct ScanResult {
    PatternSummary summary;
    ScanRejection rejection = ScanRejection::None;
};

ScanResult ScanPattern(std::string_view pattern);

struct HandSplit {
    std::int16_t leftBalls = 0;
    std::int16_t rightBalls = 0;
};

HandSplit SplitBalls(std::uint8_t ballCount, std::int16_t leftThrows, std::int16_t rightThrows);

double ComputeVScale(double maxHeight);

// Analyses program.pattern (non-empty), runs the dialogs and waits for the key
// that starts the display. True when the pattern is accepted.
bool PreparePattern(Program& program);

}  // namespace kivo
