/*
 * Holds the output and key waits shared by the dialogs of both notations. A refusal ends in a wait
 * for a key before control returns to the caller, while an accepted pattern ends in
 * WaitDisplayKey, which stores its key in the SimState.
 */
#include "pattern/dialog_steps.hpp"

#include <optional>

#include "pattern/analysis.hpp"
#include "platform/helpers.hpp"

namespace kivo {

std::uint8_t WaitKey(Platform& platform, Question question) {
    std::optional<std::uint8_t> key = platform.GetKeyFor(question);
    if (!key) ExitProgram(0);
    return *key;
}

void ShowRefusal(Platform& platform, std::string_view reason) {
    // The bound includes the size, so an empty reason still writes one blank line.
    for (std::size_t start = 0; start <= reason.size();) {
        const std::size_t end = std::min(reason.find('\n', start), reason.size());
        WriteLine(platform, reason.substr(start, end - start));
        start = end + 1;
    }
    platform.WriteLineEnd();
    WriteLine(platform, kNewPatternWait);
    WaitKey(platform, Question::NewPatternKey);
}

void ResetAnimationLook(SimState& sim) {
    sim.presentDivisor = 2;
    sim.dotsMode = 0;
}

std::string HandLabel(int hand, int jugglers) {
    // Even hands are left and odd ones right, two per juggler: hand 3 is juggler 2's right hand.
    if (jugglers <= 1) return std::string(hand % 2 == 0 ? kLeftHandQuestion : kRightHandLabel);
    return "Balls in juggler " + std::to_string(hand / 2 + 1) + "'s " + (hand % 2 == 0 ? "left" : "right") + " hand";
}

void ShowValue(Platform& platform, std::string_view label, int value) {
    platform.WriteText(label);
    platform.WriteText(" : ");
    WriteNumber(platform, value);
    platform.WriteLineEnd();
}

void WaitDisplayKey(Platform& platform, SimState& sim, Question question) {
    platform.WriteLineEnd();
    platform.WriteText(kStartWait);
    sim.lastKey = WaitKey(platform, question);
}

}  // namespace kivo
