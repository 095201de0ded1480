#include "gfx/glyph_font.hpp"

#include <algorithm>
#include <cstdint>

namespace kivo {
namespace {

constexpr int kGlyphSize = 16;
constexpr int kCellBytes = kGlyphSize * kGlyphSize;
constexpr int kFirstCode = 32;
constexpr int kTickerDrop = 4;   // the current throw stands this much lower
constexpr int kTickerBefore = 10;
constexpr int kTickerAfter = 9;
constexpr int kTickerWidth = 20;

// The pattern characters that are not beats of their own; the ticker walks
// back over them to the beat played last.
bool IsThrowModifier(char ch) {
    switch (ch) {
        case '!': case 'M': case 'O': case 'S': case 'T': case '+':
            return true;
        default:
            return false;
    }
}

// Draws characters first..last (1-based) of text side by side from column x,
// the one at lowered (0 for none) 4 rows lower. Columns are counted in 64
// bits, and characters wholly beyond the frame's sides are skipped.
void DrawRun(FrameBuffer& frame, const GlyphFont& font, std::int64_t x, std::int64_t y,
             std::string_view text, std::size_t first, std::size_t last, std::size_t lowered) {
    for (std::size_t k = first; k <= last; ++k) {
        const std::int64_t column = x + static_cast<std::int64_t>(k - first) * kGlyphSize;
        if (column >= kScreenWidth) return;
        if (column <= -kGlyphSize) continue;
        const std::int64_t row = k == lowered ? y + kTickerDrop : y;
        if (row >= kScreenHeight || row <= -kGlyphSize) continue;
        const int code = static_cast<unsigned char>(text[k - 1]);
        if (code < kFirstCode) continue;  // no cell below the blank
        const std::uint8_t* cell = font.data() + static_cast<std::size_t>(code - kFirstCode) * kCellBytes;
        Blit(frame, static_cast<int>(column), static_cast<int>(row), cell, kGlyphSize, kGlyphSize);
    }
}

}  // namespace

TickerWindow TickerWindowOf(std::string_view text, int pos, int lenOfPattern) {
    // The window is chosen from pos and len. Both come from the sequencer and
    // always fit the pattern; should they not, len is held to the text and a
    // pos outside it counts as the pattern's start, so nothing reads past it.
    TickerWindow window;
    const std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(std::max(lenOfPattern, 0)), text.size());
    if (len == 0) return window;
    std::size_t cur = pos >= 1 ? static_cast<std::size_t>(pos) - 1 : 0;
    if (cur == 0 || cur > len) cur = len;
    // An accepted pattern holds a digit, so the walk stops; the bound keeps a
    // text of modifiers only from walking round for ever.
    for (std::size_t steps = 0; IsThrowModifier(text[cur - 1]) && steps < len; ++steps) {
        cur = cur - 1;
        if (cur == 0) cur = len;
    }

    window.first = 1;
    window.last = std::min<std::size_t>(len, kTickerWidth);
    if (cur > kTickerBefore) {
        window.first = cur - kTickerBefore;
        window.last = std::min<std::size_t>(cur + kTickerAfter, len);
    }
    window.lowered = cur;
    return window;
}

void DrawText(FrameBuffer& frame, const GlyphFont& font, int x, int y, std::string_view text, int mode, int pos,
              int len) {
    if (mode != 1) {
        if (!text.empty()) DrawRun(frame, font, x, y, text, 1, text.size(), 0);
        return;
    }
    DrawTicker(frame, font, x, y, text, TickerWindowOf(text, pos, len));
}

void DrawTicker(FrameBuffer& frame, const GlyphFont& font, int x, int y, std::string_view text,
                const TickerWindow& window) {
    if (window.last == 0) return;
    DrawRun(frame, font, x, y, text, window.first, window.last, window.lowered);
}

}  // namespace kivo
