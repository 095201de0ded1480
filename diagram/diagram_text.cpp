/*
 * Draws a diagram as lines of text by plotting it on a grid of dots and then reading the grid back
 * one character cell at a time. DiagramText sizes the grid from the numbers of hands and beats,
 * and Geometry turns hands and beats into grid positions for either output, so braille and ASCII
 * share the drawing code. DrawPath shapes a throw or an arrow and Curve plots it. DotCanvas::Set
 * decides which mark wins where two meet, so the picture rests on its rules as well as on the
 * drawing order.
 */
#include "diagram/diagram_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/utf8.hpp"

namespace kivo {

namespace {

// In dots: a beat is 8 dots down (two rows of braille), the rails 48 apart,
// closer where more hands must fit the 80 columns beside the labels.
constexpr int kBeatDots = 8;
constexpr int kRailDots = 48;
constexpr int kMarginDots = 6;
constexpr int kLabelWidth = 11;  // the beat's characters; longer ones are cut
constexpr int kColumns = 80;

// The label takes 16 of the 80 columns, which leaves 116 dots between the outer rails: 2 hands
// keep 48, 4 hands get 116 / 3 = 38, and 6 get 23, rounded down to 22. The result must stay even,
// as ASCII halves it and a rail has to fall on a whole cell.
int RailDots(int hands) {
    const int room = 2 * (kColumns - (kLabelWidth + 5)) - 2 * kMarginDots;
    return hands < 2 ? kRailDots : std::min(kRailDots, room / (hands - 1) / 2 * 2);
}

// Dots, and for ASCII the stroke each cell shows.
class DotCanvas {
public:
    DotCanvas(int width, int height) : width_(width), height_(height), dots_(static_cast<std::size_t>(width * height)) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Points outside the grid are dropped, so a path that begins above the window or ends below it
    // needs no clipping by the caller.
    void Set(int x, int y, char stroke) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        char& at = dots_[static_cast<std::size_t>(y * width_ + x)];
        // a throw's point stays over the strokes, a stroke over the rail
        if (at == 'o' || (at != 0 && stroke == '|' && at != '|')) return;
        at = stroke;
    }
    char At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
        return dots_[static_cast<std::size_t>(y * width_ + x)];
    }

private:
    int width_, height_;
    std::vector<char> dots_;
};

// The ASCII stroke for a direction in cells; a cell is about twice as tall
// as it is wide, so a step down looks twice as long as one across.
char StrokeOf(double dx, double dy) {
    const double across = std::abs(dx), down = 2 * std::abs(dy);
    if (down > 2.5 * across) return '|';
    if (across > 2.5 * down) return '-';
    // y grows downwards, so equal signs mean a stroke falling to the right. A step of 3 across and
    // 1 down compares 3 with 2 and ends here as a backslash; 1 across and 2 down compares 1 with 4
    // and was already taken as upright.
    return (dx > 0) == (dy > 0) ? '\\' : '/';
}

// A curve from (x1, y1) to (x2, y2) through the control point: a quadratic
// Bezier, drawn dot by dot.
void Curve(DotCanvas& canvas, double x1, double y1, double cx, double cy, double x2, double y2) {
    // A step moves about one dot at most, so rounding leaves no holes. The distance to the control
    // point counts too, because a bulging curve is longer than its chord.
    const int steps = std::max(8, static_cast<int>(std::hypot(x2 - x1, y2 - y1) + std::abs(cx - x1) + std::abs(cy - y1)) * 2);
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double u = 1 - t;
        const double x = u * u * x1 + 2 * u * t * cx + t * t * x2;
        const double y = u * u * y1 + 2 * u * t * cy + t * t * y2;
        // The derivative gives the local direction, so the ASCII stroke follows the bend.
        const double dx = 2 * u * (cx - x1) + 2 * t * (x2 - cx);
        const double dy = 2 * u * (cy - y1) + 2 * t * (y2 - cy);
        canvas.Set(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), StrokeOf(dx, dy));
    }
}

struct Geometry {
    int hands = 2;
    int scale = 1;  // dots a unit: 1 for ASCII (a cell a dot), else braille's 2 across
    int rail = kRailDots;
    double X(int hand) const { return (kMarginDots + hand * rail) / (scale == 1 ? 2.0 : 1.0); }
    // Beat k lies at dot 8k + 2 in braille, which is text row 2k. In ASCII it lies at 2k + 0.5,
    // which lround takes up to row 2k + 1.
    double Y(double beat) const { return (2 + beat * kBeatDots) / (scale == 1 ? 4.0 : 1.0); }
    double Inward(int hand) const { return X(hand) < (X(0) + X(hands - 1)) / 2 ? 1 : -1; }
};

void DrawPath(DotCanvas& canvas, const Geometry& g, int a, int p, int b, int q, int fan) {
    const double x1 = g.X(a), y1 = g.Y(p), x2 = g.X(b), y2 = g.Y(q);
    if (a == b) {
        const double gap = g.X(1) - g.X(0);
        const double span = std::abs(q - p);
        // The control point moves further from the rail with the span, up to 0.8 of the gap, and
        // the curve reaches half as far. With a gap of 48 and a span of 2 it is 48 * 0.49, about
        // 23.5 dots, so the line stands out by about 12.
        double bulge = std::min(gap * 0.8, gap * (0.25 + 0.12 * span)) + gap * 0.15 * fan;
        // A causal arrow can end at its own hand and beat; two curves then make a small loop on
        // the inner side of the rail.
        if (p == q) {
            const double r = g.Y(0.4) - g.Y(0);
            Curve(canvas, x1, y1, x1 + g.Inward(a) * gap * 0.3, y1 - r, x1 + g.Inward(a) * gap * 0.15, y1);
            Curve(canvas, x1 + g.Inward(a) * gap * 0.15, y1, x1 + g.Inward(a) * gap * 0.3, y1 + r, x2, y2);
            return;
        }
        bulge *= g.Inward(a);
        Curve(canvas, x1, y1, x1 + bulge, (y1 + y2) / 2, x2, y2);
        return;
    }
    const double length = std::hypot(x2 - x1, y2 - y1);
    // The control point shifts at right angles to the line, further for each fan step; fan 0
    // leaves the line straight. The hands differ here, so length is not zero.
    const double bend = (g.X(1) - g.X(0)) * 0.12 * fan;
    Curve(canvas, x1, y1, (x1 + x2) / 2 - (y2 - y1) / length * bend, (y1 + y2) / 2 + (x2 - x1) / length * bend, x2, y2);
}

// The beat's number and characters, cut to the label's width.
std::string Label(int number, const std::string& text) {
    // Twelve characters or more become ten and a tilde, so the drawing beside them stays aligned.
    std::string chars = text.size() > kLabelWidth ? text.substr(0, kLabelWidth - 1) + "~" : text;
    char line[32];
    std::snprintf(line, sizeof line, "%3d %-*s ", number, kLabelWidth, chars.c_str());
    return line;
}

std::string HandHeader(const Geometry& g, int columns, int hands) {
    std::string header(static_cast<std::size_t>(columns), ' ');
    for (int hand = 0; hand < hands; ++hand) {
        std::string name = hand % 2 == 0 ? "left" : "right";
        if (hands > 2) name = std::to_string(hand / 2 + 1) + name.substr(0, 1);
        const int centre = static_cast<int>(g.X(hand) / (g.scale == 1 ? 1 : 2));
        // The inner max keeps the upper bound from falling below 0, as std::clamp needs ordered
        // bounds.
        const int from = std::clamp(centre - static_cast<int>(name.size()) / 2, 0, std::max(0, columns - static_cast<int>(name.size())));
        header.replace(static_cast<std::size_t>(from), name.size(), name);
    }
    while (!header.empty() && header.back() == ' ') header.pop_back();
    return header;
}

}  // namespace

std::string DiagramText(const Diagram& diagram, DiagramView view, bool utf8) {
    const int beats = static_cast<int>(diagram.beats.size());
    Geometry g;
    g.hands = diagram.hands;
    g.scale = utf8 ? 2 : 1;
    g.rail = RailDots(diagram.hands);
    const int dotsWide = 2 * kMarginDots + (diagram.hands - 1) * g.rail;
    const int dotsHigh = beats * kBeatDots;
    const int columns = (dotsWide + 1) / 2;
    const int rows = (dotsHigh + 3) / 4;
    DotCanvas canvas(utf8 ? columns * 2 : columns, utf8 ? rows * 4 : rows);

    // The dotted line lies half a beat above the beat it announces. It is drawn first, so that
    // slanted strokes can replace its dots.
    for (int k = 0; k < beats; ++k) {
        if (!diagram.beats[static_cast<std::size_t>(k)].periodStart || k == 0) continue;
        const int y = static_cast<int>(std::lround(g.Y(k - 0.5)));
        for (int x = 0; x < canvas.Width(); x += utf8 ? 2 : 1) canvas.Set(x, y, '.');
    }
    if (view == DiagramView::Ladder) {
        for (const DiagramLine& line : diagram.lines)
            DrawPath(canvas, g, line.fromHand, line.from, line.toHand, line.to, line.fan);
    } else {
        for (const DiagramArrow& arrow : diagram.arrows)
            DrawPath(canvas, g, arrow.fromHand, arrow.from, arrow.toHand, arrow.to, 0);
    }
    // Rails come after the paths, and Set lets them fill only what is still empty, so they never
    // hide a throw.
    for (int hand = 0; hand < diagram.hands; ++hand)
        for (int y = 0; y < canvas.Height(); ++y) canvas.Set(static_cast<int>(g.X(hand)), y, '|');
    // Both views take their points from the throws' lines, and only for throws made inside the
    // window.
    for (const DiagramLine& line : diagram.lines) {
        if (line.from < 0 || line.from >= beats) continue;
        const int x = static_cast<int>(g.X(line.fromHand));
        const int y = static_cast<int>(std::lround(g.Y(line.from)));
        canvas.Set(x, y, 'o');
        // Two dots each way make the point stand out from a rail one dot wide.
        if (utf8) {
            canvas.Set(x + 1, y, 'o');
            canvas.Set(x, y + 1, 'o');
            canvas.Set(x + 1, y + 1, 'o');
        }
    }

    // An empty label measures the margin, so the header and the unlabelled rows line up with the
    // labelled ones.
    const std::string margin(static_cast<std::size_t>(Label(0, "").size()), ' ');
    std::string out = margin + HandHeader(g, columns, diagram.hands) + "\n";
    for (int row = 0; row < rows; ++row) {
        // the row that holds a beat's line carries its label
        std::string line = margin;
        for (int k = 0; k < beats; ++k)
            if (static_cast<int>(std::lround(g.Y(k))) / (utf8 ? 4 : 1) == row)
                line = Label(k + 1, diagram.beats[static_cast<std::size_t>(k)].text);
        std::string cells;
        for (int column = 0; column < columns; ++column) {
            if (utf8) {
                static constexpr unsigned kBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
                unsigned bits = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        if (canvas.At(column * 2 + dx, row * 4 + dy) != 0) bits |= kBit[dy][dx];
                // An empty cell becomes a plain space, not the blank braille character, so that
                // the trimming of trailing spaces below can remove it.
                AppendUtf8(cells, bits == 0 ? U' ' : static_cast<char32_t>(0x2800 + bits));
            } else {
                const char at = canvas.At(column, row);
                cells += at == 0 ? ' ' : at;
            }
        }
        std::string whole = line + cells;
        while (!whole.empty() && whole.back() == ' ') whole.pop_back();
        out += whole + "\n";
    }
    return out;
}

}  // namespace kivo
