/*
 * Runs a pattern's animation in a session of its own and builds the diagram from the resulting
 * throw log. Prepare comes first, and its empty message is taken as acceptance; otherwise nothing
 * is animated.
 */
#include "recording/diagram_recording.hpp"

#include <memory>

#include "diagram/animation_log.hpp"

namespace kivo {

std::optional<Diagram> RecordDiagram(const RecordingSetup& setup, std::string& refusal) {
    RecordingSession session;
    refusal = session.Prepare(setup);
    if (!refusal.empty()) return std::nullopt;
    session.SetFont(std::make_unique<GlyphFont>());  // the strip's glyphs are not looked at
    Program& program = session.ProgramRecord();
    RecorderPlatform& recorder = session.Recorder();
    const ThrowLog log = LogAnimation(program, [&recorder] { recorder.BeginFrame(); });
    return BuildDiagram(log, program.pattern, BallsInPlay(program.sim));
}

}  // namespace kivo
