#include "hosts/terminal/terminal_cells.hpp"

#include <algorithm>
#include <charconv>

namespace kivo {

namespace {

constexpr std::array<int, 6> kCubeLevels{0, 95, 135, 175, 215, 255};

Rgb XtermColour(int index) {
    if (index >= 232) {
        const auto grey = static_cast<std::uint8_t>(8 + (index - 232) * 10);
        return Rgb{grey, grey, grey};
    }
    const int cube = index - 16;
    return Rgb{static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(cube / 36)]),
               static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(cube / 6 % 6)]),
               static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(cube % 6)])};
}

void AppendNumber(std::string& out, std::uint32_t value) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// "38;2;r;g;b" or "38;5;n" (base 38 for the foreground, 48 for the background)
void AppendColour(std::string& out, int base, std::uint32_t value, CellColours colours) {
    AppendNumber(out, static_cast<std::uint32_t>(base));
    if (colours == CellColours::TrueColour) {
        out += ";2;";
        AppendNumber(out, value >> 16);
        out += ';';
        AppendNumber(out, (value >> 8) & 0xFF);
        out += ';';
        AppendNumber(out, value & 0xFF);
    } else {
        out += ";5;";
        AppendNumber(out, value);
    }
}

constexpr int kMaxPictureRows = 300;      // 600 samples: 3 per pixel row
constexpr int kMaxTerminalSide = 1 << 16;  // no terminal is larger; keeps the sums in range

constexpr std::string_view kUpperHalf = "\xE2\x96\x80";  // U+2580 in UTF-8

}  // namespace

CellPicture FitPicture(int termColumns, int termRows) {
    termColumns = std::max(termColumns, 1);
    termRows = std::max(termRows, 1);
    const int fullColumns = termColumns;
    const int fullRows = termRows;
    CellPicture picture;
    // as many rows as fit, unless the width (3/8 of it) limits them first;
    // beyond three samples a pixel a bigger picture shows nothing more
    termColumns = std::min(termColumns, kMaxTerminalSide);
    termRows = std::min(termRows, kMaxTerminalSide);
    picture.rows = std::max(1, std::min({termRows, termColumns * 3 / 8, kMaxPictureRows}));
    picture.columns = std::max(1, std::min(termColumns, (picture.rows * 8 + 1) / 3));
    picture.left = (fullColumns - picture.columns) / 2;
    picture.top = (fullRows - picture.rows) / 2;
    return picture;
}

CellColours ChooseCellColours(const char* colorterm) {
    if (!colorterm) return CellColours::Xterm256;
    std::string value(colorterm);
    for (char& ch : value) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return value == "truecolor" || value == "24bit" ? CellColours::TrueColour : CellColours::Xterm256;
}

std::uint8_t NearestXtermColour(Rgb rgb) {
    int best = 16;
    int bestDistance = 1 << 30;
    for (int index = 16; index < 256; ++index) {
        const Rgb candidate = XtermColour(index);
        const int dr = rgb.r - candidate.r;
        const int dg = rgb.g - candidate.g;
        const int db = rgb.b - candidate.b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = index;
        }
    }
    return static_cast<std::uint8_t>(best);
}

CellRenderer::CellRenderer(CellColours colours, const std::array<Rgb, 256>& palette) : colours_(colours) {
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const Rgb rgb = palette[i];
        terminalColour_[i] = colours == CellColours::TrueColour
                                 ? (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b
                                 : NearestXtermColour(rgb);
        brightness_[i] = 299u * rgb.r + 587u * rgb.g + 114u * rgb.b;
    }
    touched_.reserve(256);
}

void CellRenderer::Layout(int termColumns, int termRows) {
    termColumns_ = termColumns;
    termRows_ = termRows;
    picture_ = FitPicture(termColumns, termRows);
    // Each sample covers the source pixels whose start falls in its share of
    // the picture; when the picture is larger than the source a sample takes
    // the one pixel under it.
    auto spans = [](int samples, int source) {
        std::vector<Span> result(static_cast<std::size_t>(samples));
        for (int i = 0; i < samples; ++i) {
            const int begin = static_cast<int>(static_cast<long long>(i) * source / samples);
            const int end = static_cast<int>(static_cast<long long>(i + 1) * source / samples);
            result[static_cast<std::size_t>(i)] = Span{begin, std::max(end, begin + 1)};
        }
        return result;
    };
    columnSpans_ = spans(picture_.columns, kScreenWidth);
    rowSpans_ = spans(picture_.rows * 2, kScreenHeight);
    cells_.assign(static_cast<std::size_t>(picture_.columns) * static_cast<std::size_t>(picture_.rows), 0);
}

// The colour that stands for a block of source pixels: the most frequent
// colour other than black, so that the picture's thin parts (the 1-pixel
// lines, the 2x2 dots) survive a small terminal; black only where the whole
// block is black. Ties go to the brighter colour, then the lower index.
std::uint8_t CellRenderer::Sample(const FrameBuffer& frame, const Span& xs, const Span& ys) {
    if (xs.end - xs.begin == 1 && ys.end - ys.begin == 1)
        return frame.pixels[static_cast<std::size_t>(ys.begin * kScreenWidth + xs.begin)];
    for (int y = ys.begin; y < ys.end; ++y) {
        const std::uint8_t* row = frame.pixels.data() + y * kScreenWidth;
        for (int x = xs.begin; x < xs.end; ++x) {
            const std::uint8_t colour = row[x];
            if (colour == 0) continue;
            if (counts_[colour]++ == 0) touched_.push_back(colour);
        }
    }
    std::uint8_t best = 0;
    std::uint16_t bestCount = 0;
    for (const std::uint8_t colour : touched_) {
        const std::uint16_t count = counts_[colour];
        if (count > bestCount ||
            (count == bestCount && (brightness_[colour] > brightness_[best] ||
                                    (brightness_[colour] == brightness_[best] && colour < best)))) {
            best = colour;
            bestCount = count;
        }
        counts_[colour] = 0;
    }
    touched_.clear();
    return best;
}

void CellRenderer::MoveTo(std::string& out, int column, int row) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    if (row == cursorRow_ && cursorColumn_ >= 0 && column > cursorColumn_) {
        out += "\x1b[";
        if (column - cursorColumn_ > 1) AppendNumber(out, static_cast<std::uint32_t>(column - cursorColumn_));
        out += 'C';
    } else {
        out += "\x1b[";
        AppendNumber(out, static_cast<std::uint32_t>(row + 1));
        out += ';';
        AppendNumber(out, static_cast<std::uint32_t>(column + 1));
        out += 'H';
    }
    cursorColumn_ = column;
    cursorRow_ = row;
}

void CellRenderer::SetColours(std::string& out, std::uint32_t fg, std::uint32_t bg, bool needFg) {
    const bool fgChange = needFg && fg != fg_;
    const bool bgChange = bg != bg_;
    if (!fgChange && !bgChange) return;
    out += "\x1b[";
    if (fgChange) {
        AppendColour(out, 38, fg, colours_);
        fg_ = fg;
        if (bgChange) out += ';';
    }
    if (bgChange) {
        AppendColour(out, 48, bg, colours_);
        bg_ = bg;
    }
    out += 'm';
}

std::string CellRenderer::Render(const FrameBuffer& frame, int termColumns, int termRows) {
    termColumns = std::max(termColumns, 1);
    termRows = std::max(termRows, 1);
    std::string out;
    const bool full = !valid_ || termColumns != termColumns_ || termRows != termRows_;
    if (full) {
        Layout(termColumns, termRows);
        // the clear takes the default colours, so the margins stay the terminal's own
        out += "\x1b[0m\x1b[2J";
        fg_ = bg_ = kUnknown;
        cursorColumn_ = cursorRow_ = -1;
        valid_ = true;
    }
    for (int r = 0; r < picture_.rows; ++r) {
        const Span& upperRows = rowSpans_[static_cast<std::size_t>(2 * r)];
        const Span& lowerRows = rowSpans_[static_cast<std::size_t>(2 * r + 1)];
        // a band of source rows that did not change since the last picture holds no changed cell
        if (!full) {
            const auto bandBegin = static_cast<std::size_t>(upperRows.begin * kScreenWidth);
            const auto bandEnd = static_cast<std::size_t>(lowerRows.end * kScreenWidth);
            if (std::equal(frame.pixels.begin() + static_cast<std::ptrdiff_t>(bandBegin),
                           frame.pixels.begin() + static_cast<std::ptrdiff_t>(bandEnd),
                           previous_.pixels.begin() + static_cast<std::ptrdiff_t>(bandBegin)))
                continue;
        }
        for (int c = 0; c < picture_.columns; ++c) {
            const Span& xs = columnSpans_[static_cast<std::size_t>(c)];
            const std::uint8_t upper = Sample(frame, xs, upperRows);
            const std::uint8_t lower = Sample(frame, xs, lowerRows);
            const auto cell = static_cast<std::uint16_t>(upper << 8 | lower);
            std::uint16_t& last = cells_[static_cast<std::size_t>(r * picture_.columns + c)];
            if (!full && last == cell) continue;
            last = cell;
            const int column = picture_.left + c;
            MoveTo(out, column, picture_.top + r);
            const std::uint32_t fg = terminalColour_[upper];
            const std::uint32_t bg = terminalColour_[lower];
            if (fg == bg) {
                // one colour: a blank on that background needs no foreground
                SetColours(out, fg, bg, false);
                out += ' ';
            } else {
                SetColours(out, fg, bg, true);
                out += kUpperHalf;
            }
            // at the last column the cursor stays put (or wraps): no longer known
            if (column + 1 >= termColumns_) {
                cursorColumn_ = cursorRow_ = -1;
            } else {
                ++cursorColumn_;
            }
        }
    }
    previous_ = frame;
    return out;
}

}  // namespace kivo
