// A small model of a terminal that understands exactly the sequences the
// cell renderer may send, so that tests can read back cells and colours.
// Anything else, a redundant colour change, or a character written where the
// terminal would have to wrap, is recorded as a fault.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kivo::test {

// Equality compares all four fields, colours as plain text, so the same colour must always be
// stored in the same spelling.
struct ModelCell {
    std::string glyph = " ";
    std::string fg = "default";  // "2;r;g;b", "5;n" or "default"
    std::string bg = "default";
    bool reverse = false;  // drawn in reverse video
    bool operator==(const ModelCell&) const = default;
};

// The cursor position, colours and reverse flag carry over from one Feed to the next, as on a real
// terminal, and faults pile up until the test clears them. An escape sequence must arrive whole
// within one Feed, because no partial sequence is kept between calls.
class ScreenModel {
public:
    ScreenModel(int columns, int rows) : columns_(columns), rows_(rows), cells_(std::size_t(columns * rows)) {}

    // Applies bytes; counts what this call did.
    void Feed(std::string_view bytes) {
        // Only the counters start afresh, so a test can measure one update by itself.
        written = moves = colourChanges = clears = 0;
        std::size_t i = 0;
        while (i < bytes.size()) {
            const unsigned char ch = static_cast<unsigned char>(bytes[i]);
            if (ch == 0x1b) {
                i = Escape(bytes, i);
            } else if (const std::size_t length = BlockGlyphLength(bytes.substr(i)); length > 0) {
                Put(std::string(bytes.substr(i, length)));
                i += length;
            } else if (ch >= ' ' && ch < 0x7F) {
                Put(std::string(1, static_cast<char>(ch)));
                i += 1;
            } else if (const std::size_t text = TextGlyphLength(bytes.substr(i)); text > 0) {
                Put(std::string(bytes.substr(i, text)));
                i += text;
            } else {
                faults.push_back("unexpected byte " + std::to_string(ch));
                i += 1;
            }
        }
    }

    // Both coordinates are zero-based and must lie inside the grid, since the index is not
    // checked.
    const ModelCell& At(int column, int row) const { return cells_[std::size_t(row * columns_ + column)]; }
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }

    int written = 0;        // cells written by the last Feed
    int moves = 0;          // cursor movements in the last Feed
    int colourChanges = 0;  // SGR sequences other than a reset in the last Feed
    int clears = 0;
    std::vector<std::string> faults;

private:
    // The length of the block character (U+2580..U+259F, the sextants
    // U+1FB00..U+1FB3B) that `bytes` start with; 0 for anything else.
    static std::size_t BlockGlyphLength(std::string_view bytes) {
        const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
        // U+2580 is E2 96 80 and U+259F is E2 96 9F in UTF-8, so the third byte alone decides.
        if (bytes.size() >= 3 && at(0) == 0xE2 && at(1) == 0x96 && at(2) >= 0x80 && at(2) <= 0x9F) return 3;
        if (bytes.size() >= 4 && at(0) == 0xF0 && at(1) == 0x9F && at(2) == 0xAC && at(3) >= 0x80 && at(3) <= 0xBB)
            return 4;
        return 0;
    }

    // Any other character of two or three bytes (text of the pattern strip).
    static std::size_t TextGlyphLength(std::string_view bytes) {
        const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
        // The lead byte gives the length: C2 to DF start two bytes, E0 to EF three. Reading at(0)
        // before the size check relies on Feed passing at least one byte.
        const std::size_t length = at(0) >= 0xC2 && at(0) <= 0xDF ? 2 : at(0) >= 0xE0 && at(0) <= 0xEF ? 3 : 0;
        if (length == 0 || bytes.size() < length) return 0;
        // Each following byte must have the form 10xxxxxx; otherwise the result is 0 and Feed
        // reports the lead byte as unexpected.
        for (std::size_t k = 1; k < length; ++k)
            if ((at(k) & 0xC0) != 0x80) return 0;
        return length;
    }

    void Put(const std::string& glyph) {
        // A refused glyph changes neither the cell, the cursor nor the written count, so a test
        // sees it only in faults.
        if (cursorColumn_ < 0 || cursorRow_ < 0 || cursorColumn_ >= columns_ || cursorRow_ >= rows_ || pendingWrap_) {
            faults.push_back("write at an unknown or wrapping cursor position");
            return;
        }
        ModelCell& cell = cells_[std::size_t(cursorRow_ * columns_ + cursorColumn_)];
        cell.glyph = glyph;
        cell.bg = bg_;
        // a blank shows no foreground: keep it out of the comparison
        cell.fg = cell.glyph == " " ? "default" : fg_;
        cell.reverse = reverse_;
        ++written;
        // After a write in the last column, say 79 of 80, the cursor stays there and the wrap is
        // pending. The next write is then a fault unless a cursor movement comes first.
        if (cursorColumn_ + 1 == columns_) {
            pendingWrap_ = true;
        } else {
            ++cursorColumn_;
        }
    }

    std::size_t Escape(std::string_view bytes, std::size_t i) {
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            faults.push_back("bad escape");
            return i + 1;
        }
        // Parameters run up to the first byte from 0x40 to 0x7e, which names the command:
        // ESC[12;5H gives the parameters "12;5" and the final byte H.
        std::size_t j = i + 2;
        while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7e)) ++j;
        if (j >= bytes.size()) {
            faults.push_back("unterminated escape");
            return j;
        }
        const std::string params(bytes.substr(i + 2, j - i - 2));
        const char final = bytes[j];
        std::vector<int> numbers;
        // Sequences starting with ? set terminal modes; their numbers stay empty because nothing
        // below uses them.
        if (!params.empty() && params[0] != '?') {
            std::size_t start = 0;
            // The <= lets a trailing semicolon yield one more empty part: "5;" becomes 5, 0 and
            // ";5" becomes 0, 5.
            while (start <= params.size()) {
                const std::size_t semi = params.find(';', start);
                const std::string part = params.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
                numbers.push_back(part.empty() ? 0 : std::stoi(part));
                if (semi == std::string::npos) break;
                start = semi + 1;
            }
        }
        if (final == 'H') {
            // Positions arrive one-based with the row first, so 5;10 means row 4, column 9 here. A
            // missing or zero number counts as 1. The range is not checked until Put writes there.
            cursorRow_ = (numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1) - 1;
            cursorColumn_ = (numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1;
            pendingWrap_ = false;
            ++moves;
        } else if (final == 'C') {
            if (cursorColumn_ < 0) faults.push_back("relative move from an unknown position");
            // A missing or zero count moves one column. The move is not held at the right edge, so
            // overshooting shows up as a fault at the next write.
            cursorColumn_ += numbers.empty() || numbers[0] == 0 ? 1 : numbers[0];
            pendingWrap_ = false;
            ++moves;
        } else if (final == 'J' && params == "2") {
            // Cleared cells take the current background, not the default one, so the colour set
            // before a clear matters. The cursor stays where it was.
            for (auto& cell : cells_) cell = ModelCell{" ", "default", bg_};
            ++clears;
        } else if (final == 'm') {
            Sgr(numbers);
        } else if (params.size() > 0 && params[0] == '?') {
            // screen modes: not part of the picture
        } else {
            faults.push_back("unexpected sequence " + params + final);
        }
        return j + 1;
    }

    void Sgr(const std::vector<int>& n) {
        // A lone reset is not counted as a colour change, but a 0 inside a longer list is, because
        // the count goes up once for the whole sequence.
        if (n.empty() || (n.size() == 1 && n[0] == 0)) {
            fg_ = bg_ = "default";
            reverse_ = false;
            return;
        }
        ++colourChanges;
        std::size_t k = 0;
        while (k < n.size()) {
            if (n[k] == 0 || n[k] == 7 || n[k] == 27) {
                if (n[k] == 0) fg_ = bg_ = "default";
                if (n[k] == 27 && !reverse_) faults.push_back("reverse video ended where it was off");
                // Of the three codes only 7 turns reverse on; 0 and 27 both turn it off.
                reverse_ = n[k] == 7;
                ++k;
                continue;
            }
            if ((n[k] == 38 || n[k] == 48) && k + 1 < n.size()) {
                std::string value;
                // After 38 or 48, a 2 brings three colour parts and a 5 brings one. So
                // 38;2;10;20;30 stores "2;10;20;30" and moves on five numbers, while 48;5;7 stores
                // "5;7" and moves on three.
                std::size_t count = n[k + 1] == 2 ? 4 : 2;
                for (std::size_t m = 1; m <= count && k + m < n.size(); ++m)
                    value += (m > 1 ? ";" : "") + std::to_string(n[k + m]);
                std::string& target = n[k] == 38 ? fg_ : bg_;
                if (target == value) faults.push_back("colour set to what it already was: " + value);
                target = value;
                k += count + 1;
            } else {
                faults.push_back("unexpected SGR " + std::to_string(n[k]));
                ++k;
            }
        }
    }

    int columns_;
    int rows_;
    std::vector<ModelCell> cells_;
    // -1 means the position is unknown, so the first write must follow an absolute move.
    int cursorColumn_ = -1;
    int cursorRow_ = -1;
    bool pendingWrap_ = false;
    std::string fg_ = "default";
    std::string bg_ = "default";
    bool reverse_ = false;
};

}  // namespace kivo::test
