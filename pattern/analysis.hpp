// Pattern analysis and the ball-count dialogs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/program.hpp"

namespace kivo {

// The dialogs' own words for what they refuse, and the warning.
inline constexpr std::string_view kInvalidCharacter =
    "Patterns may only contain characters 0-9, !, M, O, S, T, . and +.";
inline constexpr std::string_view kNoThrow = "A pattern has to contain at least ONE number.";
inline constexpr std::string_view kNotANumber = "A number please.";
inline constexpr std::string_view kBallCountRange = "A number from 0 to 20 please.";
inline constexpr std::string_view kLeftTooMany = "May not exceed the number of balls in the pattern.";
inline constexpr std::string_view kWarning = "This pattern does not look right, but who cares... :)";

// The two dialogs' questions, the key wait that ends them, and the one after a
// refused pattern.
inline constexpr std::string_view kBallCountQuestion = "Number of balls";
inline constexpr std::string_view kLeftHandQuestion = "Balls in left hand";
inline constexpr std::string_view kStartWait = "Press any key to display the pattern...";
inline constexpr std::string_view kNewPatternWait = "Press any key to enter a new pattern...";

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

// The average throw of an accepted pattern: the ball count it proposes,
// rounded, and the one it should have.
inline double AverageThrow(const PatternSummary& summary) {
    return static_cast<double>(summary.throwSum) / summary.throwCount;
}

HandSplit SplitBalls(std::uint8_t ballCount, std::int16_t leftThrows, std::int16_t rightThrows);

// What the dialogs propose for an accepted pattern: the ball count (the
// rounded average throw), how that many balls start in the two hands, and
// whether the count brings the warning. With a ballCount, the split and the
// warning for that count instead (the one the ball-count dialog took).
struct BallProposal {
    std::uint8_t ballCount = 0;
    HandSplit split;
    bool warning = false;
};
BallProposal ProposeBalls(const PatternSummary& summary, std::optional<std::uint8_t> ballCount = std::nullopt);

double ComputeVScale(double maxHeight);

// Thrown by the dialogs when the input ends before an answer, once the
// question's line is ended: the program ends with code 0, and the menu says
// farewell first, as after an empty pattern.
struct InputEndedInDialog : ProgramExit {};

// Analyses program.pattern (non-empty) in the language the prompt reads, runs
// the dialogs and waits for the key that starts the display. True when the
// pattern is accepted.
bool PreparePattern(Program& program);

// The same for the program's own language.
bool PrepareOwnPattern(Program& program);

}  // namespace kivo
