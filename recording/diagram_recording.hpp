// The diagrams of a pattern as it is animated: a session of its own, its
// dialogs answered as given, its animation run with the throw log on and no
// keys typed, so that the diagram is the pattern as it plays by itself.
#pragma once

#include <optional>
#include <string>

#include "diagram/ladder_diagram.hpp"
#include "recording/recording_session.hpp"

namespace kivo {

// The diagram, or nothing and the program's message in `refusal` where it
// refuses the pattern or an answer.
std::optional<Diagram> RecordDiagram(const RecordingSetup& setup, std::string& refusal);

}  // namespace kivo
