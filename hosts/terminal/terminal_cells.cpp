#include "hosts/terminal/terminal_cells.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "gfx/glyph_font.hpp"
#include "platform/cp437.hpp"
#include "platform/utf8.hpp"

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

// Writes the decimal digits of value at out; returns their end.
char* PutNumber(char* out, std::uint32_t value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

template <std::size_t N>
char* PutLiteral(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

constexpr int kMaxPictureRows = 300;      // 600 samples: 3 per pixel row
constexpr int kMaxTerminalSide = 1 << 16;  // no terminal is larger; keeps the sums in range

constexpr std::string_view kUpperHalf = "\xE2\x96\x80";  // U+2580 in UTF-8

// The quadrant characters by shape: bit 0 upper left, 1 upper right, 2 lower
// left, 3 lower right. Shape 0 is a blank; 15 never occurs (a full cell is a
// blank on the foreground colour).
constexpr std::array<char32_t, 16> kQuadrants{
    U' ',     U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
};

// The sextant character of a shape (bit i is sextant i + 1, row by row): the
// block runs through the shapes in order, without the two halves that are
// the basic blocks "▌" and "▐".
char32_t SextantCharacter(int shape) {
    if (shape == 0) return U' ';
    if (shape == 21) return U'\u258C';
    if (shape == 42) return U'\u2590';
    if (shape == 63) return U'\u2588';
    return static_cast<char32_t>(0x1FB00 + shape - 1 - (shape > 21 ? 1 : 0) - (shape > 42 ? 1 : 0));
}

std::string Lowered(const char* text) {
    std::string value(text ? text : "");
    for (char& ch : value) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return value;
}

int SquaredDistance(Rgb a, Rgb b) {
    const int dr = a.r - b.r;
    const int dg = a.g - b.g;
    const int db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

bool IsBlack(Rgb rgb) { return rgb.r == 0 && rgb.g == 0 && rgb.b == 0; }

// What showing a sample in another colour costs: their distance, and more
// than any distance where one of them is black and the other is not, so that
// the outline of the picture's parts comes first and a dark colour is never
// lost to the black around it (nor black filled in).
int ShowingCost(Rgb sample, Rgb shown) {
    constexpr int kOutline = 4 * 255 * 255;
    return SquaredDistance(sample, shown) + (IsBlack(sample) != IsBlack(shown) ? kOutline : 0);
}

}  // namespace

CellShapes ChooseCellShapes(const char* cells, const char* term, const char* characterSet) {
    const std::string asked = Lowered(cells);
    if (asked == "sextants") return CellShapes::Sextants;
    if (asked == "quadrants") return CellShapes::Quadrants;
    if (asked == "halves") return CellShapes::HalfBlocks;
    if (asked == "whole") return CellShapes::Whole;
    // only UTF-8 has the block characters; an unknown character set is taken
    // to be the terminals' usual one
    std::string charset = Lowered(characterSet);
    charset.erase(std::remove(charset.begin(), charset.end(), '-'), charset.end());
    if (!charset.empty() && charset != "utf8") return CellShapes::Whole;
    // kitty draws the block characters itself, to the pixel
    if (Lowered(term) == "xterm-kitty") return CellShapes::Sextants;
    return CellShapes::HalfBlocks;
}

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

CellRenderer::CellRenderer(CellColours colours, const std::array<Rgb, 256>& palette, CellShapes shapes)
    : colours_(colours), shapes_(shapes), rgb_(palette) {
    samplesAcross_ = shapes == CellShapes::HalfBlocks || shapes == CellShapes::Whole ? 1 : 2;
    samplesDown_ = shapes == CellShapes::Sextants ? 3 : shapes == CellShapes::Whole ? 1 : 2;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const Rgb rgb = palette[i];
        terminalColour_[i] = colours == CellColours::TrueColour
                                 ? (std::uint32_t{rgb.r} << 16) | (std::uint32_t{rgb.g} << 8) | rgb.b
                                 : NearestXtermColour(rgb);
        brightness_[i] = 299u * rgb.r + 587u * rgb.g + 114u * rgb.b;
    }
    const auto piece = [](const std::string& text) {
        Piece made;
        std::copy(text.begin(), text.end(), made.bytes.begin());
        made.size = static_cast<std::uint8_t>(text.size());
        return made;
    };
    for (std::size_t i = 0; i < palette.size(); ++i) {
        std::string code;
        AppendColour(code, 38, terminalColour_[i], colours);
        fgCode_[i] = piece(code);
        code.clear();
        AppendColour(code, 48, terminalColour_[i], colours);
        bgCode_[i] = piece(code);
        code.clear();
        const char text = static_cast<char>(i);
        AppendCp437AsUtf8(code, std::string_view(&text, 1));
        textGlyph_[i] = piece(code);
    }
    for (std::size_t shape = 0; shape < glyph_.size(); ++shape) {
        std::string glyph;
        switch (shapes) {
            case CellShapes::HalfBlocks:
                glyph = kUpperHalf;
                break;
            case CellShapes::Quadrants:
                AppendUtf8(glyph, kQuadrants[shape & 15u]);
                break;
            case CellShapes::Sextants:
                AppendUtf8(glyph, SextantCharacter(static_cast<int>(shape)));
                break;
            case CellShapes::Whole:
                break;  // never two colours
        }
        glyph_[shape] = piece(glyph);
    }
    touched_.reserve(256);
}

void CellRenderer::Bytes::Grow(std::size_t n) {
    const std::size_t capacity = std::max({capacity_ * 2, size_ + n, std::size_t{4096}});
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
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
    columnSpans_ = spans(picture_.columns * samplesAcross_, kScreenWidth);
    rowSpans_ = spans(picture_.rows * samplesDown_, kScreenHeight);
    // a sample column at most 8 pixels wide as the mask of a word read
    // inside the row (the first pixel is the word's low byte)
    static_assert(std::endian::native == std::endian::little);
    sampleWords_.resize(columnSpans_.size());
    for (std::size_t i = 0; i < columnSpans_.size(); ++i) {
        const Span& xs = columnSpans_[i];
        const int width = xs.end - xs.begin;
        const int base = std::min(xs.begin, kScreenWidth - 8);
        sampleWords_[i] = width > 8 ? SampleWord{}
                                    : SampleWord{(width == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * width)) - 1)
                                                     << (8 * (xs.begin - base)),
                                                 base};
    }
    const auto columns = static_cast<std::size_t>(picture_.columns);
    cellWords_.resize(columns);
    firstCellOfWord_.fill(static_cast<std::uint16_t>(columns));
    lastCellOfWord_.fill(0);
    for (std::size_t c = 0; c < columns; ++c) {
        const int firstPixel = columnSpans_[c * static_cast<std::size_t>(samplesAcross_)].begin;
        const int endPixel = columnSpans_[(c + 1) * static_cast<std::size_t>(samplesAcross_) - 1].end;
        cellWords_[c] = 0;
        for (int w = firstPixel / 8; w < (endPixel + 7) / 8; ++w) {
            cellWords_[c] |= std::uint64_t{1} << w;
            const auto word = static_cast<std::size_t>(w);
            firstCellOfWord_[word] = std::min(firstCellOfWord_[word], static_cast<std::uint16_t>(c));
            lastCellOfWord_[word] = std::max(lastCellOfWord_[word], static_cast<std::uint16_t>(c));
        }
    }
    cells_.assign(static_cast<std::size_t>(picture_.columns) * static_cast<std::size_t>(picture_.rows), 0);
    text_.assign(cells_.size(), 0);
    rowText_.assign(static_cast<std::size_t>(picture_.rows), 0);
    rowHadText_.assign(static_cast<std::size_t>(picture_.rows), 0);
}

bool CellRenderer::StripUnreadable(const CellPicture& picture) {
    return static_cast<long long>(picture.columns) * picture.rows < kReadableStripCells;
}

void CellRenderer::SetTicker(std::string_view cp437Text, const TickerMarks& marks, bool reverse) {
    tickerText_.assign(cp437Text);
    tickerMarks_ = marks;
    tickerReverse_ = reverse;
    tickerKnown_ = true;
}

namespace {

// Where "REVERSE" stands in the frame, and where the ticker is.
constexpr int kReverseLeft = kReverseLabelX;
constexpr int kReverseTop = kReverseLabelY;
constexpr int kReverseMiddle = kReverseTop + 8;
constexpr std::string_view kReverseText = kReverseLabel;
constexpr std::string_view kPausedText = "PAUSED";

}  // namespace

void CellRenderer::LayOutText() {
    std::fill(rowText_.begin(), rowText_.end(), std::uint8_t{0});
    const bool asText = stripAsText_;
    const auto put = [&](int row, int column, std::string_view text, const TickerMarks& marks) {
        for (std::size_t k = 0; k < text.size() && column + static_cast<int>(k) < picture_.columns; ++k) {
            const auto code = static_cast<std::uint8_t>(text[k]);
            const std::uint32_t reverse = marks.Marked(static_cast<int>(k)) ? 0x100u : 0u;
            text_[static_cast<std::size_t>(row * picture_.columns + column) + k] =
                kTextCell | reverse | (code < 32 ? std::uint32_t{' '} : code);
        }
    };
    const auto clearRow = [&](int row) {
        std::fill_n(text_.begin() + static_cast<std::ptrdiff_t>(row) * picture_.columns, picture_.columns,
                    kTextCell | ' ');
        rowText_[static_cast<std::size_t>(row)] = 1;
    };
    const auto pictureRow = [&](int row) {
        std::fill_n(text_.begin() + static_cast<std::ptrdiff_t>(row) * picture_.columns, picture_.columns, 0u);
    };
    if (asText) {
        clearRow(0);
        put(0, 0, tickerText_, tickerMarks_);
    } else {
        pictureRow(0);
    }
    if (paused_) {
        rowText_[0] = 1;
        put(0, std::max(0, picture_.columns - static_cast<int>(kPausedText.size())), kPausedText, TickerMarks{});
    }
    if (asText && tickerReverse_ && picture_.rows > 1) {
        const int row = std::clamp(kReverseMiddle * picture_.rows / kScreenHeight, 1, picture_.rows - 1);
        pictureRow(row);
        rowText_[static_cast<std::size_t>(row)] = 1;
        put(row, kReverseLeft * picture_.columns / kScreenWidth, kReverseText, TickerMarks{});
    }
}

char* CellRenderer::PutText(char* out, std::uint32_t key) {
    const bool reverse = (key & 0x100u) != 0;
    if (fg_ != kDefault || bg_ != kDefault || reverseVideo_ != reverse) {
        out = reverse ? PutLiteral(out, "\x1b[0;7m") : PutLiteral(out, "\x1b[0m");
        fg_ = bg_ = kDefault;
        reverseVideo_ = reverse;
    }
    return textGlyph_[key & 0xFFu].PutAt(out);
}

// The colour that stands for a block of source pixels: the most frequent
// colour other than black, so that the picture's thin parts (the 1-pixel
// lines, the 2x2 dots) survive a small terminal; black only where the whole
// block is black. Ties go to the brighter colour, then the lower index.
std::uint8_t CellRenderer::Sample(const FrameBuffer& frame, std::size_t column, const Span& ys) {
    // Most blocks hold black and at most one other colour: that one is the
    // most frequent, and counting is needed only where a second one appears.
    // A block at most 8 pixels wide is looked at a row of it at a time, as
    // one word (SampleWord).
    const Span& xs = columnSpans_[column];
    if (const SampleWord word = sampleWords_[column]; word.mask != 0) {
        std::uint64_t onlyBytes = 0;
        std::uint8_t only = 0;
        const std::uint8_t* at = frame.pixels.data() + ys.begin * kScreenWidth + word.base;
        for (int y = ys.begin; y < ys.end; ++y, at += kScreenWidth) {
            std::uint64_t bytes;
            std::memcpy(&bytes, at, sizeof bytes);
            bytes &= word.mask;
            if (bytes == 0) continue;
            if (only == 0) {
                only = static_cast<std::uint8_t>(bytes >> (std::countr_zero(bytes) & ~7));
                onlyBytes = only * 0x0101010101010101u;
            }
            if ((NonZeroBytes(bytes) & NonZeroBytes(bytes ^ onlyBytes)) != 0) return SampleByCounts(frame, xs, ys);
        }
        return only;
    }
    std::uint8_t only = 0;
    for (int y = ys.begin; y < ys.end; ++y) {
        const std::uint8_t* row = frame.pixels.data() + y * kScreenWidth;
        for (int x = xs.begin; x < xs.end; ++x) {
            const std::uint8_t colour = row[x];
            if (colour == 0 || colour == only) continue;
            if (only != 0) return SampleByCounts(frame, xs, ys);
            only = colour;
        }
    }
    return only;
}

std::uint8_t CellRenderer::SampleByCounts(const FrameBuffer& frame, const Span& xs, const Span& ys) {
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

// The two colours and the shape that show a cell's samples best: each sample
// stands for its block of pixels (Sample keeps the thin parts), and of all
// pairs of the samples' colours the one whose nearer colour costs least for
// every sample, summed (ShowingCost: the outline first, then the colour),
// wins; each sample then takes the nearer colour of the pair. Two colours or fewer are shown exactly. The darker colour of a
// pair is the background, so black stays the background around a ball.
CellRenderer::Cell CellRenderer::ChooseCell(const FrameBuffer& frame, int c, int r) {
    if (shapes_ == CellShapes::HalfBlocks) {
        // the upper sample is the foreground, the lower one the background
        const auto column = static_cast<std::size_t>(c);
        return Cell{Sample(frame, column, rowSpans_[static_cast<std::size_t>(2 * r)]),
                    Sample(frame, column, rowSpans_[static_cast<std::size_t>(2 * r + 1)]), 1};
    }
    if (shapes_ == CellShapes::Whole) {
        const std::uint8_t colour =
            Sample(frame, static_cast<std::size_t>(c), rowSpans_[static_cast<std::size_t>(r)]);
        return Cell{colour, colour, 0};
    }
    std::array<std::uint8_t, 6> samples{};
    const int count = samplesAcross_ * samplesDown_;
    for (int j = 0; j < samplesDown_; ++j) {
        const Span& ys = rowSpans_[static_cast<std::size_t>(r * samplesDown_ + j)];
        for (int i = 0; i < samplesAcross_; ++i) {
            samples[static_cast<std::size_t>(j * samplesAcross_ + i)] =
                Sample(frame, static_cast<std::size_t>(c * samplesAcross_ + i), ys);
        }
    }

    std::array<std::uint8_t, 6> colours{};
    int distinct = 0;
    for (int s = 0; s < count; ++s) {
        const std::uint8_t colour = samples[static_cast<std::size_t>(s)];
        if (std::find(colours.begin(), colours.begin() + distinct, colour) == colours.begin() + distinct)
            colours[static_cast<std::size_t>(distinct++)] = colour;
    }
    if (distinct == 1) return Cell{colours[0], colours[0], 0};
    std::uint8_t first = colours[0];
    std::uint8_t second = colours[1];
    if (distinct > 2) {
        long long bestError = -1;
        for (int p = 0; p < distinct; ++p) {
            for (int q = p + 1; q < distinct; ++q) {
                const Rgb a = rgb_[colours[static_cast<std::size_t>(p)]];
                const Rgb b = rgb_[colours[static_cast<std::size_t>(q)]];
                long long error = 0;
                for (int s = 0; s < count; ++s) {
                    const Rgb sample = rgb_[samples[static_cast<std::size_t>(s)]];
                    error += std::min(ShowingCost(sample, a), ShowingCost(sample, b));
                }
                if (bestError < 0 || error < bestError) {
                    bestError = error;
                    first = colours[static_cast<std::size_t>(p)];
                    second = colours[static_cast<std::size_t>(q)];
                }
            }
        }
    }
    const auto darker = [&](std::uint8_t x, std::uint8_t y) {
        return brightness_[x] < brightness_[y] || (brightness_[x] == brightness_[y] && x < y);
    };
    const std::uint8_t bg = darker(first, second) ? first : second;
    const std::uint8_t fg = bg == first ? second : first;
    std::uint8_t shape = 0;
    for (int s = 0; s < count; ++s) {
        const std::uint8_t colour = samples[static_cast<std::size_t>(s)];
        const bool takesFg =
            colour == fg || (colour != bg && ShowingCost(rgb_[colour], rgb_[fg]) < ShowingCost(rgb_[colour], rgb_[bg]));
        if (takesFg) shape = static_cast<std::uint8_t>(shape | (1u << s));
    }
    if (shape == 0) return Cell{bg, bg, 0};
    if (shape == (1u << count) - 1) return Cell{fg, fg, 0};
    return Cell{fg, bg, shape};
}

char* CellRenderer::PutCell(char* out, const Cell& cell) {
    if (terminalColour_[cell.fg] == terminalColour_[cell.bg] || cell.shape == 0) {
        // One colour: a blank on that background, and in that foreground
        // too. A font's block character may reach a fraction of a pixel past
        // its cell, and a terminal paints a run of cells alike background
        // first, glyphs after: a blank in the colours of the glyph before it
        // would join its run and keep what reaches over. In colours of its
        // own it is painted after the glyph, over that.
        out = SetColours(out, cell.bg, cell.bg, true);
        *out++ = ' ';
        return out;
    }
    out = SetColours(out, cell.fg, cell.bg, true);
    // the whole cells are never two colours
    return glyph_[cell.shape & 63u].PutAt(out);
}

bool CellRenderer::HasInk(const Cell& cell) const {
    return cell.shape != 0 && terminalColour_[cell.fg] != terminalColour_[cell.bg];
}

CellRenderer::Cell CellRenderer::CellOfKey(std::uint32_t key) {
    return Cell{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key)};
}

bool CellRenderer::KeyHasInk(std::uint32_t key) const { return (key & kTextCell) == 0 && HasInk(CellOfKey(key)); }

// Writes cell c of picture row r as it is now (rowKeys_, rowCells_).
void CellRenderer::PutPictureCell(int r, int c) {
    const auto at = static_cast<std::size_t>(r * picture_.columns + c);
    const std::uint32_t key = rowKeys_[static_cast<std::size_t>(c)];
    cells_[at] = key;
    const int column = picture_.left + c;
    char* out = MoveTo(out_.Room(kCellBytes), column, picture_.top + r);
    if (key & kTextCell) {
        out = PutText(out, key);
    } else {
        out = PutCell(out, rowCells_[static_cast<std::size_t>(c)]);
    }
    out_.EndAt(out);
    // at the last column the cursor stays put (or wraps): no longer known
    if (column + 1 >= termColumns_) {
        cursorColumn_ = cursorRow_ = -1;
    } else {
        ++cursorColumn_;
    }
}

// `count` black blanks from column `column` of row `row` (none past the last column).
void CellRenderer::PutMargin(int column, int row, int count) {
    count = std::min(count, termColumns_ - column);
    if (count <= 0) return;
    char* out = MoveTo(out_.Room(kCellBytes + static_cast<std::size_t>(count)), column, row);
    out = SetColours(out, 0, 0, true);
    out_.EndAt(std::fill_n(out, count, ' '));
    // at the last column the cursor stays put (or wraps): no longer known
    if (column + count >= termColumns_) {
        cursorColumn_ = cursorRow_ = -1;
    } else {
        cursorColumn_ += count;
    }
}

char* CellRenderer::MoveTo(char* out, int column, int row) {
    if (row == cursorRow_ && column == cursorColumn_) return out;
    *out++ = '\x1b';
    *out++ = '[';
    if (row == cursorRow_ && cursorColumn_ >= 0 && column > cursorColumn_) {
        if (column - cursorColumn_ > 1) out = PutNumber(out, static_cast<std::uint32_t>(column - cursorColumn_));
        *out++ = 'C';
    } else {
        out = PutNumber(out, static_cast<std::uint32_t>(row + 1));
        *out++ = ';';
        out = PutNumber(out, static_cast<std::uint32_t>(column + 1));
        *out++ = 'H';
    }
    cursorColumn_ = column;
    cursorRow_ = row;
    return out;
}

char* CellRenderer::SetColours(char* out, std::uint8_t fg, std::uint8_t bg, bool needFg) {
    if (reverseVideo_) {
        out = PutLiteral(out, "\x1b[27m");
        reverseVideo_ = false;
    }
    const std::uint32_t fgValue = terminalColour_[fg];
    const std::uint32_t bgValue = terminalColour_[bg];
    const bool fgChange = needFg && fgValue != fg_;
    const bool bgChange = bgValue != bg_;
    if (!fgChange && !bgChange) return out;
    *out++ = '\x1b';
    *out++ = '[';
    if (fgChange) {
        out = fgCode_[fg].PutAt(out);
        fg_ = fgValue;
        if (bgChange) *out++ = ';';
    }
    if (bgChange) {
        out = bgCode_[bg].PutAt(out);
        bg_ = bgValue;
    }
    *out++ = 'm';
    return out;
}

// Compares source rows [begin, end) of the frame with the last picture's
// inside the spans, a word of 8 pixels at a time, and marks the changed
// words in changedWords_. False when none changed.
bool CellRenderer::ChangedWords(const FrameBuffer& frame, int begin, int end, const RowSpans& within) {
    std::uint64_t changed = 0;
    for (int y = begin; y < end; ++y) {
        if (!within.Any(y)) continue;
        const int first = within.left[static_cast<std::size_t>(y)] / 8;
        const int last = (within.right[static_cast<std::size_t>(y)] + 7) / 8;
        const std::uint8_t* now = frame.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        const std::uint8_t* then = previous_.pixels.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth;
        // a long span that stayed as it was is passed over whole
        if (last - first > 4 &&
            std::memcmp(now + 8 * first, then + 8 * first, static_cast<std::size_t>(8 * (last - first))) == 0)
            continue;
        std::uint64_t inRow = 0;
        for (int w = first; w < last; ++w) {
            std::uint64_t a;
            std::uint64_t b;
            std::memcpy(&a, now + 8 * w, sizeof a);
            std::memcpy(&b, then + 8 * w, sizeof b);
            if (a != b) inRow |= std::uint64_t{1} << w;
        }
        changed |= inRow;
    }
    changedWords_ = changed;
    return changed != 0;
}

void CellRenderer::UpdateShown(const FrameBuffer& frame, const RowSpans* changed, bool blankReverse) {
    // what the strip and "REVERSE" cover, in each row
    const auto blankedLeft = [&](int y) {
        if (y < kTickerRows) return 0;
        return blankReverse && y >= kReverseTop ? kReverseLeft : kScreenWidth;
    };
    if (changed == nullptr || !shownStrip_ || blankReverse != shownReverse_) {
        if (&frame != &shown_) shown_.pixels = frame.pixels;
        for (int y = 0; y < kScreenHeight; ++y) {
            const int left = blankedLeft(y);
            if (left < kScreenWidth) std::fill_n(shown_.pixels.begin() + y * kScreenWidth + left, kScreenWidth - left, std::uint8_t{0});
        }
        return;
    }
    // elsewhere shown_ holds the last frame already
    CopySpans(shown_, frame, *changed);
    for (int y = 0; y < kScreenHeight; ++y) {
        if (!changed->Any(y)) continue;
        const int left = std::max(blankedLeft(y), static_cast<int>(changed->left[static_cast<std::size_t>(y)]));
        const int right = changed->right[static_cast<std::size_t>(y)];
        if (left < right) std::fill_n(shown_.pixels.begin() + y * kScreenWidth + left, right - left, std::uint8_t{0});
    }
}

std::string CellRenderer::Render(const FrameBuffer& frame, int termColumns, int termRows) {
    if (!compareWholeFrame_ && DamageFollows(frame, previousNumber_)) {
        const RowSpans changed = ChangedSpans(frame);
        return RenderChanges(frame, termColumns, termRows, &changed);
    }
    return RenderChanges(frame, termColumns, termRows, nullptr);
}

std::string CellRenderer::RenderAgain(int termColumns, int termRows) {
    const RowSpans nothing;
    return RenderChanges(previous_, termColumns, termRows, &nothing);
}

// `changed`: where the frame can differ from the last picture's (null: anywhere).
std::string CellRenderer::RenderChanges(const FrameBuffer& frame, int termColumns, int termRows,
                                        const RowSpans* changed) {
    termColumns = std::max(termColumns, 1);
    termRows = std::max(termRows, 1);
    const bool full = !valid_ || termColumns != termColumns_ || termRows != termRows_;
    if (full) {
        Layout(termColumns, termRows);
        // the screen around the picture is black, as the picture's own screen
        // is: a terminal that clears in the colours set (most do) clears it
        // black at once, and the margins are written black for one that does not
        char* out = PutLiteral(out_.Room(kCellBytes), "\x1b[0m");
        fg_ = bg_ = kDefault;
        reverseVideo_ = false;
        out = SetColours(out, 0, 0, true);
        out_.EndAt(PutLiteral(out, "\x1b[2J"));
        cursorColumn_ = cursorRow_ = -1;
        // the rows above and below the picture here, those beside it with its rows
        for (int row = 0; row < termRows_; ++row)
            if (row < picture_.top || row >= picture_.top + picture_.rows) PutMargin(0, row, termColumns_);
        valid_ = true;
    }
    stripAsText_ = tickerKnown_ && StripUnreadable(picture_);
    LayOutText();
    RowSpans whole;
    if (changed == nullptr) whole.All();
    const RowSpans& within = changed ? *changed : whole;
    // what stands as text is left out of the picture; where that changed,
    // the picture changed without its frame
    const bool blankReverse = stripAsText_ && tickerReverse_;
    const bool stripLeftOutNow = stripAsText_ != shownStrip_;
    const bool reverseLeftOutNow = blankReverse != shownReverse_;
    const FrameBuffer* source = &frame;
    if (stripAsText_) {
        UpdateShown(frame, changed, blankReverse);
        source = &shown_;
    }
    shownStrip_ = stripAsText_;
    shownReverse_ = blankReverse;
    const FrameBuffer& picture = *source;
    for (int r = 0; r < picture_.rows; ++r) {
        const Span& topRows = rowSpans_[static_cast<std::size_t>(samplesDown_ * r)];
        const Span& bottomRows = rowSpans_[static_cast<std::size_t>(samplesDown_ * r + samplesDown_ - 1)];
        const auto row = static_cast<std::size_t>(r);
        const bool textRow = rowText_[row] != 0;
        const bool leftOutNow = (stripLeftOutNow && topRows.begin < kTickerRows) ||
                                (reverseLeftOutNow && bottomRows.end > kReverseTop);
        // a band of source rows that did not change since the last picture
        // holds no changed cell, unless text stands in it now or stood there;
        // in a band that did, only the cells over a changed word of its rows
        // can have changed
        const bool everyCell = full || textRow || rowHadText_[row] || compareEveryCell_ || leftOutNow;
        if (!full && !textRow && !rowHadText_[row] && !leftOutNow) {
            if (compareEveryCell_) {
                if (SameWithin(frame, previous_, within, topRows.begin, bottomRows.end)) continue;
            } else if (!ChangedWords(frame, topRows.begin, bottomRows.end, within)) {
                continue;
            }
        }
        rowHadText_[row] = textRow ? 1 : 0;
        const auto columns = static_cast<std::size_t>(picture_.columns);
        rowKeys_.resize(columns);
        rowCells_.resize(columns);
        rowWrite_.assign(columns, 0);
        // the cells over a changed word lie in [lo, hi); those outside stay
        // as shown, and only those written again beside them are looked at
        const auto unchanged = [&](std::size_t c) { return (cellWords_[c] & changedWords_) == 0; };
        const auto keep = [&](std::size_t c) {
            rowKeys_[c] = cells_[row * columns + c];
            rowCells_[c] = CellOfKey(rowKeys_[c]);
        };
        std::size_t lo = 0;
        std::size_t hi = columns;
        if (!everyCell) {
            lo = firstCellOfWord_[static_cast<std::size_t>(std::countr_zero(changedWords_))];
            hi = lastCellOfWord_[static_cast<std::size_t>(63 - std::countl_zero(changedWords_))] + std::size_t{1};
            if (lo > 0) keep(lo - 1);
            if (hi < columns) keep(hi);
        }
        for (std::size_t c = lo; c < hi; ++c) {
            const std::size_t at = row * columns + c;
            const std::uint32_t text = textRow ? text_[at] : 0;
            const std::uint32_t last = cells_[at];
            if (!everyCell && unchanged(c)) {
                // none of its pixels changed: it stays as shown
                rowKeys_[c] = last;
                rowCells_[c] = CellOfKey(last);
                continue;
            }
            Cell cell{};
            std::uint32_t key = text;
            if (text == 0) {
                cell = ChooseCell(picture, static_cast<int>(c), r);
                key = std::uint32_t{cell.fg} << 16 | std::uint32_t{cell.bg} << 8 | cell.shape;
            }
            rowKeys_[c] = key;
            rowCells_[c] = cell;
            if (!full && last == key) continue;
            rowWrite_[c] = 1;
            // where a block character comes or goes, the cells beside it are
            // written again, after it: they may hold what its glyph reached
            // into them, and a terminal repaints only the cells written
            if (!full && (KeyHasInk(last) || (text == 0 && HasInk(cell)))) {
                if (c > 0) rowWrite_[c - 1] = 1;
                if (c + 1 < columns) rowWrite_[c + 1] = 1;
            }
        }
        // and a block character written reaches into the cell after it
        // again: that one is written after it too (past hi as far as a run
        // of such cells goes)
        const std::size_t first = lo > 0 ? lo - 1 : 0;
        std::size_t end = std::min(hi + 1, columns);
        for (std::size_t c = first; c + 1 < columns && c < end; ++c) {
            if (rowWrite_[c] && rowKeys_[c] < kTextCell && HasInk(rowCells_[c])) {
                rowWrite_[c + 1] = 1;
                if (c + 1 >= end) {
                    keep(c + 1);
                    end = c + 2;
                }
            }
        }
        if (full) PutMargin(0, picture_.top + r, picture_.left);
        for (std::size_t c = first; c < end; ++c) {
            if (rowWrite_[c]) PutPictureCell(r, static_cast<int>(c));
        }
        // the margin beside the row, black; later a block character in the
        // last column reaches into it: its first blank is painted again after it
        const int margin = picture_.left + picture_.columns;
        if (full) {
            PutMargin(margin, picture_.top + r, termColumns_ - margin);
        } else if (rowWrite_[columns - 1] && rowKeys_[columns - 1] < kTextCell && HasInk(rowCells_[columns - 1])) {
            PutMargin(margin, picture_.top + r, 1);
        }
    }
    // the last picture takes what can have changed: outside that the frame
    // is the last picture already
    if (&frame != &previous_) {
        CopySpans(previous_, frame, within);
        previousNumber_ = frame.damage.picture;
    }
    return out_.Take();
}

}  // namespace kivo
