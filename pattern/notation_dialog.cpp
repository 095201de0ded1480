/*
 * Prepares a pattern whose notation already settles the balls, so nothing is asked. The reading is
 * either refused with its message or moved into the program, after which the hands' balls, the
 * vertical scale and the key wait follow from the stored pattern.
 */
#include "pattern/notation_dialog.hpp"

#include "pattern/analysis.hpp"
#include "pattern/dialog_steps.hpp"
#include "siteswap/jugglers_notation.hpp"
#include "sim/notation_play.hpp"

namespace kivo {

// Ties the reader's limit to the table's size, so changing one alone stops the build.
static_assert(kMostNotationBalls == kBallTableSize, "the notation refuses what the ball table cannot show");

bool PrepareNotationPattern(Program& program) {
    Platform& platform = program.platform;
    SimState& sim = program.sim;
    ResetAnimationLook(sim);

    NotationReading reading = ReadNotation(program.pattern);
    if (reading.verdict != NotationVerdict::Valid) {
        ShowRefusal(platform, reading.message);
        return false;
    }
    program.pattern = reading.shown;
    // The pattern is moved out here, so later steps use program.notationPlay.pattern; the
    // reading's plain counts remain usable.
    program.notationPlay.pattern = std::move(reading.pattern);
    sim.ballCount = static_cast<std::uint8_t>(reading.ballCount);
    sim.leftBalls = static_cast<std::int16_t>(reading.leftBalls);
    sim.rightBalls = static_cast<std::int16_t>(reading.ballCount - reading.leftBalls);
    // the notation fixes what the dialogs would ask: their lines show it
    ShowValue(platform, kBallCountQuestion, sim.ballCount);
    const JugglingPattern& pattern = program.notationPlay.pattern;
    const std::vector<int> start = StartingBalls(pattern);
    for (std::size_t hand = 0; hand < start.size(); ++hand)
        ShowValue(platform, HandLabel(static_cast<int>(hand), pattern.jugglers), start[hand]);

    // The look was reset above, before BeatFrames reads the sim.
    sim.vScale = ComputeVScale(NotationThrowHeight(program.notationPlay.pattern.maxWeight, BeatFrames(sim)));
    WaitDisplayKey(platform, sim, Question::DisplayKey);
    return true;
}

}  // namespace kivo
