// The steps that both languages' dialogs take: the key waits, the refusal and
// its "Press any key to enter a new pattern...", the reset of the
// animation's look before a pattern, the right hand's line and the key that
// starts the display.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sim/program.hpp"

namespace kivo {

inline constexpr std::string_view kRightHandLabel = "Balls in right hand";

// The label of a hand's starting balls: "Balls in left hand" and "Balls in
// right hand" for one juggler, "Balls in juggler 2's left hand" for several.
std::string HandLabel(int hand, int jugglers);

// A key for the question; the end of the input ends the program.
std::uint8_t WaitKey(Platform& platform, Question question);

// The reason, a line of the screen for each of its lines, a blank line and the
// wait for the key that leads back to the prompt.
void ShowRefusal(Platform& platform, std::string_view reason);

// Every pattern starts at the normal speed with balls, not dots.
void ResetAnimationLook(SimState& sim);

// "Balls in right hand : n", or any such line of a label and its value.
void ShowValue(Platform& platform, std::string_view label, int value);

// A blank line, "Press any key to display the pattern..." and its key, kept
// as the animation's first key.
void WaitDisplayKey(Platform& platform, SimState& sim, Question question);

}  // namespace kivo
