/*
 * Runs a requested pattern on the recorder and turns the outcome into report text and an exit
 * code. The request's words become a recording setup, the recording yields a diagram or a refusal,
 * and only a diagram is drawn as text.
 */
#include "apps/kivo/ladder_command.hpp"

#include "apps/kivo/scripted_answers.hpp"
#include "diagram/diagram_text.hpp"
#include "platform/cp437.hpp"
#include "recording/diagram_recording.hpp"

namespace kivo {

std::optional<Diagram> DiagramOfPattern(const DiagramRequest& request, std::string& refusal) {
    // the command line's words as typing them would give them
    RecordingSetup setup;
    setup.pattern = TypedLine(request.pattern);
    if (request.balls) setup.balls = TypedLine(*request.balls);
    if (request.left) setup.left = TypedLine(*request.left);
    setup.notation = request.notation;
    std::optional<Diagram> diagram = RecordDiagram(setup, refusal);
    // The message arrives in CP437, while callers print UTF-8.
    refusal = Cp437ToUtf8(refusal);
    return diagram;
}

int RunDiagram(const DiagramRequest& request, DiagramView view, bool utf8, std::string& report) {
    std::string refusal;
    const std::optional<Diagram> diagram = DiagramOfPattern(request, refusal);
    if (!diagram) {
        // The caller puts "kivo: " in front.
        report = refusal + "\n";
        return 2;
    }
    report = DiagramText(*diagram, view, utf8);
    return 0;
}

}  // namespace kivo
