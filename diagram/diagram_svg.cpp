/*
 * Turns a Diagram into a complete SVG document, returned as one string. LayoutOf sizes the page
 * from the beats and hands, Drawing turns a beat into a y and a hand into an x with that layout,
 * and PathOf uses both to shape the throws and arrows. DiagramSvg then appends the elements from
 * back to front, because SVG paints later elements over earlier ones. Nothing is kept between
 * calls, so the output depends on the arguments alone.
 */
#include "diagram/diagram_svg.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kivo {

namespace {

// a colour a ball, so that a ball can be followed down the ladder
constexpr std::array<const char*, 10> kBallColours = {"#d62728", "#1f77b4", "#2ca02c", "#ff7f0e", "#9467bd",
                                                      "#8c564b", "#e377c2", "#17becf", "#bcbd22", "#7f7f7f"};

// Writes a coordinate with at most one decimal: 12.34 gives "12.3" and 12.0 gives "12". A small
// negative such as -0.04 is printed as "-0.0", shortened to "-0" and then written as "0".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string written = text;
    if (written.size() > 2 && written.compare(written.size() - 2, 2, ".0") == 0) written.resize(written.size() - 2);
    if (written == "-0") written = "0";
    return written;
}

// Makes text fit for element content and for double-quoted attributes. Bytes outside 32 to 126 are
// dropped one by one, so a multi-byte character vanishes whole.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                // the pattern's characters are printable ASCII; anything else is left out
                if (static_cast<unsigned char>(ch) >= 32 && static_cast<unsigned char>(ch) < 127) out += ch;
                break;
        }
    }
    return out;
}

// Even hands are left and odd hands right, two to a juggler. With four hands, hand 3 is "juggler 2
// right"; with one or two hands the juggler is not named.
std::string HandName(int hand, int hands) {
    const std::string side = hand % 2 == 0 ? "left" : "right";
    if (hands <= 2) return side;
    return "juggler " + std::to_string(hand / 2 + 1) + " " + side;
}

// Holds the diagram by reference, so the diagram must outlive it. Y takes fractions of a beat: Y(k
// - 0.5) lies halfway between a beat and the one above. Inward gives the sign of an x offset; with
// four hands it is 1 for hands 0 and 1 and -1 for hands 2 and 3.
struct Drawing {
    const Diagram& diagram;
    DiagramLayout layout;
    double Y(double beat) const { return layout.top + beat * layout.beatHeight; }
    double X(int hand) const { return layout.firstRail + hand * layout.railGap; }
    // toward the middle of the rails: right for the left hand
    double Inward(int hand) const { return X(hand) < (X(0) + X(diagram.hands - 1)) / 2 ? 1 : -1; }
};

// The path of a line or arrow from (hand a, beat p) to (hand b, beat q): an
// arc bulging inward back to the same hand, straight across to another,
// bent apart by `fan` where several leave one point.
std::string PathOf(const Drawing& drawing, int a, int p, int b, int q, int fan) {
    // The beats may lie outside those shown; the path is still drawn at its full length and the
    // caller's clip cuts it.
    const double x1 = drawing.X(a), y1 = drawing.Y(p), x2 = drawing.X(b), y2 = drawing.Y(q);
    std::string d = "M" + Number(x1) + " " + Number(y1);
    if (a == b) {
        const double span = std::abs(q - p);
        // Longer throws bulge further, up to 0.8 of the rail gap. The fan is added after that cap,
        // so arcs that have reached it still lie apart. This offset is the control point's, and
        // the curve itself goes half as far: a span of 3 without fan gives 58, if the cap allows
        // it, and an arc 29 wide.
        double bulge = std::min(drawing.layout.railGap * 0.8, 22 + 12 * span) + 14 * fan;
        // Needs a cubic curve, because a quadratic one with both ends and its control point at one
        // height would collapse into a flat line. With fan 0 the control points stand 20 inward
        // and 10 above and below, and the loop reaches 15 from the rail.
        if (p == q) {
            // a throw caught as it is made: a small loop
            const double r = 10 + 4 * fan;
            const double side = drawing.Inward(a) * r;
            return d + " C" + Number(x1 + 2 * side) + " " + Number(y1 - r) + " " + Number(x1 + 2 * side) + " " +
                   Number(y1 + r) + " " + Number(x2) + " " + Number(y2);
        }
        bulge *= drawing.Inward(a);
        return d + " Q" + Number(x1 + bulge) + " " + Number((y1 + y2) / 2) + " " + Number(x2) + " " + Number(y2);
    }
    if (fan == 0) return d + " L" + Number(x2) + " " + Number(y2);
    // bent sideways, as much more as it is later among the fan
    const double length = std::hypot(x2 - x1, y2 - y1);
    // The unit normal of the line, which turns round with the direction of travel: two paths
    // between the same points in opposite directions bend to opposite sides. The length is not
    // zero while different hands have different x.
    const double nx = -(y2 - y1) / length, ny = (x2 - x1) / length;
    const double bend = 14.0 * fan;
    return d + " Q" + Number((x1 + x2) / 2 + nx * bend) + " " + Number((y1 + y2) / 2 + ny * bend) + " " +
           Number(x2) + " " + Number(y2);
}

}  // namespace

// The characters start at x 40 in DiagramSvg, and 7.5 is allowed for each, with 24 to spare before
// the first rail. Ten characters need 40 + 75 + 24 = 139; the layout's own default stays if it is
// larger. A change to that text's x or font size has to be matched here.
DiagramLayout LayoutOf(const Diagram& diagram) {
    DiagramLayout layout;
    // the rails stand clear of the longest characters of a beat
    std::size_t longest = 0;
    for (const DiagramBeat& beat : diagram.beats) longest = std::max(longest, beat.text.size());
    layout.firstRail = std::max(layout.firstRail, 40 + 7.5 * static_cast<double>(longest) + 24);
    layout.width = layout.firstRail + (diagram.hands - 1) * layout.railGap + 56;
    layout.height = layout.top + static_cast<double>(diagram.beats.size()) * layout.beatHeight + 20;
    return layout;
}

std::string DiagramSvg(const Diagram& diagram, DiagramView view, std::string_view pattern, bool tracker) {
    const Drawing drawing{diagram, LayoutOf(diagram)};
    const DiagramLayout& layout = drawing.layout;
    // Signed, because it is compared below with line starts that can be negative.
    const int beats = static_cast<int>(diagram.beats.size());
    const std::string name = view == DiagramView::Ladder ? "Ladder" : "Causal";
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
    out += "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + Number(layout.width) + "\" height=\"" +
           Number(layout.height) + "\" viewBox=\"0 0 " + Number(layout.width) + " " + Number(layout.height) + "\">\n";
    out += "<title>" + name + " diagram of " + Escaped(pattern) + "</title>\n";
    out += "<desc>" + std::to_string(diagram.balls) + " balls, " + std::to_string(beats) +
           " beats shown, repeating every " + std::to_string(diagram.period) + " beats; time runs down.</desc>\n";
    // The sheet gives .throw and .arrow no stroke colour on purpose: a rule here would override
    // the stroke attribute on each path, and with it the balls' colours.
    out += "<defs>\n<style type=\"text/css\"><![CDATA[\n"
           "text{font-family:sans-serif;font-size:12px;fill:#333}\n"
           ".rail{stroke:#555;stroke-width:2}\n.tick{stroke:#555;stroke-width:1}\n"
           ".period{stroke:#999;stroke-width:1;stroke-dasharray:4 3}\n"
           ".throw,.arrow{fill:none;stroke-width:2}\n.tracker{stroke:#e6007e;stroke-width:2;stroke-opacity:0.8}\n"
           ".chars{font-family:monospace;fill:#000}\n"
           "]]></style>\n";
    // Reaches from half a beat above the first beat to half a beat below the last, the same
    // stretch as the rails, so throws that come from or go beyond the shown beats are cut where
    // the rails end.
    out += "<clipPath id=\"window\"><rect x=\"0\" y=\"" + Number(layout.top - layout.beatHeight / 2) + "\" width=\"" +
           Number(layout.width) + "\" height=\"" + Number(beats * layout.beatHeight) + "\"/></clipPath>\n";
    // The fill repeats the arrows' stroke, since a marker does not inherit colour from the path
    // that uses it; change both together.
    if (view == DiagramView::Causal)
        out += "<marker id=\"head\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" markerHeight=\"7\" "
               "orient=\"auto\"><path d=\"M0 0 L10 5 L0 10 Z\" fill=\"#333\"/></marker>\n";
    out += "</defs>\n";

    // the hands' names over their rails, the rails, the beats
    for (int hand = 0; hand < diagram.hands; ++hand) {
        out += "<text class=\"hand\" x=\"" + Number(drawing.X(hand)) + "\" y=\"" + Number(layout.top - 24) +
               "\" text-anchor=\"middle\">" + HandName(hand, diagram.hands) + "</text>\n";
        out += "<line class=\"rail\" x1=\"" + Number(drawing.X(hand)) + "\" y1=\"" +
               Number(layout.top - layout.beatHeight / 2) + "\" x2=\"" + Number(drawing.X(hand)) + "\" y2=\"" +
               Number(drawing.Y(beats - 0.5)) + "\"/>\n";
    }
    for (int k = 0; k < beats; ++k) {
        const DiagramBeat& beat = diagram.beats[static_cast<std::size_t>(k)];
        const std::string y = Number(drawing.Y(k));
        if (beat.periodStart)
            out += "<line class=\"period\" x1=\"8\" y1=\"" + Number(drawing.Y(k - 0.5)) + "\" x2=\"" +
                   Number(layout.width - 8) + "\" y2=\"" + Number(drawing.Y(k - 0.5)) + "\"/>\n";
        // The y of SVG text is its baseline, so 4 is added to bring the 12px figures level with
        // the tick. Beats count from 0 in the code and from 1 in the text.
        out += "<text class=\"beat\" x=\"30\" y=\"" + Number(drawing.Y(k) + 4) + "\" text-anchor=\"end\">" +
               std::to_string(k + 1) + "</text>\n";
        out += "<text class=\"chars\" x=\"40\" y=\"" + Number(drawing.Y(k) + 4) + "\">" + Escaped(beat.text) +
               "</text>\n";
        for (int hand = 0; hand < diagram.hands; ++hand)
            out += "<line class=\"tick\" x1=\"" + Number(drawing.X(hand) - 5) + "\" y1=\"" + y + "\" x2=\"" +
                   Number(drawing.X(hand) + 5) + "\" y2=\"" + y + "\"/>\n";
    }

    out += "<g clip-path=\"url(#window)\">\n";
    if (view == DiagramView::Ladder) {
        for (const DiagramLine& line : diagram.lines) {
            // Ball 1 takes the first colour and ball 11 takes it again. The max keeps a ball
            // number below 1 from becoming a huge index when cast to an unsigned type.
            const char* colour = kBallColours[static_cast<std::size_t>(std::max(line.ball - 1, 0)) % kBallColours.size()];
            out += "<path class=\"throw\" stroke=\"" + std::string(colour) + "\" d=\"" +
                   PathOf(drawing, line.fromHand, line.from, line.toHand, line.to, line.fan) + "\"><title>" +
                   std::to_string(line.weight) + ", ball " + std::to_string(line.ball) + ": beat " +
                   std::to_string(line.from + 1) + " " + HandName(line.fromHand, diagram.hands) + " to beat " +
                   std::to_string(line.to + 1) + " " + HandName(line.toHand, diagram.hands) + "</title></path>\n";
        }
    } else {
        for (const DiagramArrow& arrow : diagram.arrows) {
            // The fixed fan of 1 bends every arrow between different hands and pushes arcs on one
            // hand 14 further out than a ladder line of the same span.
            out += "<path class=\"arrow\" stroke=\"#333\" marker-end=\"url(#head)\" d=\"" +
                   PathOf(drawing, arrow.fromHand, arrow.from, arrow.toHand, arrow.to, 1) + "\"><title>" +
                   std::to_string(arrow.weight) + ": beat " + std::to_string(arrow.from + 1) + " " +
                   HandName(arrow.fromHand, diagram.hands) + " to beat " + std::to_string(arrow.to + 1) + " " +
                   HandName(arrow.toHand, diagram.hands) + "</title></path>\n";
        }
    }
    // the throws' points, over the lines
    for (const DiagramLine& line : diagram.lines) {
        // Lines fanned out from one point share it, so only the line with fan 0 draws the dot.
        // This loop serves both views: the causal diagram also takes its dots from the lines.
        if (line.from < 0 || line.from >= beats || line.fan != 0) continue;
        out += "<circle class=\"point\" cx=\"" + Number(drawing.X(line.fromHand)) + "\" cy=\"" +
               Number(drawing.Y(line.from)) + "\" r=\"3.5\" fill=\"#222\"/>\n";
    }
    out += "</g>\n";
    // Comes after the clipped group, so it lies over everything and is not cut. It starts at the
    // height of the first beat.
    if (tracker)
        out += "<line id=\"tracker\" class=\"tracker\" x1=\"8\" y1=\"" + Number(layout.top) + "\" x2=\"" +
               Number(layout.width - 8) + "\" y2=\"" + Number(layout.top) + "\"/>\n";
    out += "</svg>\n";
    return out;
}

}  // namespace kivo
