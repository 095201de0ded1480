// The page's diagram maker (kivo-diagram.js, run in a worker when the page
// first shows a diagram): the pattern a link starts animated by the program's
// own frame loop on the recorder, off-screen, with the throw log on, as
// kivo --ladder and kivo-export --ladder draw it; the page's animation goes
// on meanwhile and the page moves the tracker over the drawing.
#include <emscripten.h>

#include <string>

#include "diagram/diagram_svg.hpp"
#include "hosts/web/start_link.hpp"
#include "platform/cp437.hpp"
#include "recording/diagram_recording.hpp"

namespace {

std::string output;  // the diagrams and their layout as JSON, or the program's reason for refusing

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            default:
                if (static_cast<unsigned char>(ch) >= 32) out += ch;
                break;
        }
    }
    return out + "\"";
}

std::string JsonNumber(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

extern "C" {

// The diagrams of the animation that `query` (a link's query) starts: 0 and
// {"ladder", "causal", "top", "beatHeight", "firstBeat", "period",
// "beatFrames"} in kivo_diagram_output(), or 1 and the reason.
EMSCRIPTEN_KEEPALIVE int kivo_diagram_make(const char* query) {
    using namespace kivo;
    const StartLink link = ParseStartLink("", query);
    RecordingSetup setup;
    setup.pattern = link.pattern;
    setup.balls = link.balls;
    setup.left = link.left;
    setup.notation = link.notation;
    std::string refusal;
    const std::optional<Diagram> diagram = RecordDiagram(setup, refusal);
    if (!diagram) {
        output = Cp437ToUtf8(refusal);
        return 1;
    }
    const std::string shown = Cp437ToUtf8(link.pattern);
    const DiagramLayout layout = LayoutOf(*diagram);
    output = "{\"ladder\":" + JsonString(DiagramSvg(*diagram, DiagramView::Ladder, shown, true)) +
             ",\"causal\":" + JsonString(DiagramSvg(*diagram, DiagramView::Causal, shown, true)) +
             ",\"top\":" + JsonNumber(layout.top) + ",\"beatHeight\":" + JsonNumber(layout.beatHeight) +
             ",\"firstBeat\":" + std::to_string(diagram->firstBeat) + ",\"period\":" + std::to_string(diagram->period) +
             ",\"beatFrames\":[";
    for (std::size_t i = 0; i < diagram->beatFrames.size(); ++i)
        output += (i ? "," : "") + std::to_string(diagram->beatFrames[i]);
    output += "]}";
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* kivo_diagram_output() { return output.data(); }
EMSCRIPTEN_KEEPALIVE int kivo_diagram_output_size() { return static_cast<int>(output.size()); }

}  // extern "C"
