#include "sim/sequencer.hpp"

#include <algorithm>

#include "sim/tables.hpp"
#include "platform/helpers.hpp"
#include "sim/launch.hpp"
#include "sim/pattern_language.hpp"

namespace kivo {

namespace {

bool IsOddDigit(char ch) { return ch == '1' || ch == '3' || ch == '5' || ch == '7' || ch == '9'; }

// The effect of a passed character on the modifiers and the reverse flag; "."
// and "+" are handled by the callers, which treat them differently.
void ApplyModifier(SimState& sim, char ch) {
    switch (ch) {
        case 'S':
        case 'M':
        case 'O':
        case 'T':
            sim.modifierSet.Append(ch);
            break;
        case '!':
            sim.reverse = static_cast<std::uint8_t>(1 - sim.reverse);
            break;
        default:
            break;
    }
}

}  // namespace

double BeatThreshold(const SimState& sim) {
    // counts beyond the table share its last entry
    const std::size_t index = std::min<std::size_t>(sim.ballCount, BeatTable.size() - 1);
    return BeatTable[index] * 3.5;
}

void PreRoll(Program& program) {
    SimState& sim = program.sim;
    sim.modifierSet.Clear();
    if (sim.len < 1) return;
    if (sim.pos < 1 || sim.pos > sim.len) sim.pos = 1;
    bool wrapped = false;
    for (;;) {
        const char ch = PatternAt(program, sim.pos);
        if (IsOddDigit(ch)) return;
        if (wrapped && IsThrowDigit(ch)) return;
        if (ch == kEmptyBeat)
            sim.modifierSet.Append(kEmptyBeat);
        else
            ApplyModifier(sim, ch);
        ++sim.pos;
        if (sim.pos > sim.len) {
            sim.modifierSet.Clear();
            sim.pos = 1;
            // an accepted pattern holds a digit, so a second wrap means it has none
            if (wrapped) return;
            wrapped = true;
        }
    }
}

void BeatStep(Program& program) {
    SimState& sim = program.sim;
    ++sim.tick;
    const double threshold = BeatThreshold(sim);
    if (!(sim.tick > threshold)) return;
    sim.tick = 0;
    if (program.throwLog) LogOwnBeat(*program.throwLog, sim.pos, sim.len, sim.hand);

    // A full ModifierSet drops the "." of a no-throw beat, so the character
    // itself must be a throw digit for anything to be thrown.
    const char ch = PatternAt(program, sim.pos);
    if (ch >= '1' && ch <= '9' && !sim.modifierSet.Contains(kEmptyBeat)) LaunchThrow(program);

    sim.hand = static_cast<std::uint8_t>(1 - sim.hand);
    sim.modifierSet.Clear();
    if (sim.len >= 1) {
        // one lap at most: an accepted pattern always stops within it
        for (int steps = 0; steps < sim.len; ++steps) {
            ++sim.pos;
            if (sim.pos > sim.len) sim.pos = 1;
            const char next = PatternAt(program, sim.pos);
            ApplyModifier(sim, next);
            if (next == kEmptyBeat) {
                sim.modifierSet.Append(kEmptyBeat);
                break;
            }
            if (next == '+') sim.tick = RoundHalfAway(threshold - 1);
            if (IsThrowDigit(next)) break;
        }
    }
    if (sim.modifierSet.Contains('S')) sim.hand = static_cast<std::uint8_t>(1 - sim.hand);
}

}  // namespace kivo
