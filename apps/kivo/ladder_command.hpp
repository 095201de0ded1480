// kivo --ladder PATTERN and kivo --causal PATTERN: the pattern's diagram as
// text, drawn from its animation run on the recorder.
#pragma once

#include <optional>
#include <string>

#include "diagram/diagram_svg.hpp"
#include "diagram/ladder_diagram.hpp"
#include "platform/notation.hpp"

namespace kivo {

struct DiagramRequest {
    std::string pattern;               // UTF-8, as given
    std::optional<std::string> balls;  // the dialogs' answers, as if typed
    std::optional<std::string> left;
    Notation notation = Notation::Own;
};

// The diagram of the pattern as the program animates it, its dialogs answered
// as asked; nothing, and the program's message in `refusal`, where the
// program refuses the pattern or an answer.
std::optional<Diagram> DiagramOfPattern(const DiagramRequest& request, std::string& refusal);

// The report: the diagram as text (UTF-8 drawing or ASCII), or the program's
// message. 0, or 2 for a refused pattern or answer.
int RunDiagram(const DiagramRequest& request, DiagramView view, bool utf8, std::string& report);

}  // namespace kivo
