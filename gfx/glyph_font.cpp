#include "gfx/glyph_font.hpp"

#include <algorithm>
#include <cstdint>

namespace kivo {
namespace {

constexpr int kGlyphSize = 16;
constexpr int kCellBytes = kGlyphSize * kGlyphSize;
constexpr int kFirstCode = 32;
constexpr int kTickerDrop = 4;   // the current throw stands this much lower

// Draws characters first..last (1-based) of text side by side from column x,
// the `count` from lowered and the `alsoCount` from also (0 for none) 4 rows
// lower. Columns are counted in
// 64 bits, and characters wholly beyond the frame's sides are skipped.
void DrawRun(FrameBuffer& frame, const GlyphFont& font, std::int64_t x, std::int64_t y,
             std::string_view text, std::size_t first, std::size_t last, std::size_t lowered, std::size_t count,
             std::size_t also, std::size_t alsoCount) {
    for (std::size_t k = first; k <= last; ++k) {
        const std::int64_t column = x + static_cast<std::int64_t>(k - first) * kGlyphSize;
        if (column >= kScreenWidth) return;
        if (column <= -kGlyphSize) continue;
        const bool down =
            (lowered != 0 && k >= lowered && k - lowered < count) || (also != 0 && k >= also && k - also < alsoCount);
        const std::int64_t row = down ? y + kTickerDrop : y;
        if (row >= kScreenHeight || row <= -kGlyphSize) continue;
        const int code = static_cast<unsigned char>(text[k - 1]);
        if (code < kFirstCode) continue;  // no cell below the blank
        const std::uint8_t* cell = font.data() + static_cast<std::size_t>(code - kFirstCode) * kCellBytes;
        Blit(frame, static_cast<int>(column), static_cast<int>(row), cell, kGlyphSize, kGlyphSize);
    }
}

}  // namespace

void DrawPlainText(FrameBuffer& frame, const GlyphFont& font, int x, int y, std::string_view text) {
    if (!text.empty()) DrawRun(frame, font, x, y, text, 1, text.size(), 0, 0, 0, 0);
}

void DrawTicker(FrameBuffer& frame, const GlyphFont& font, int x, int y, std::string_view text,
                const TickerWindow& window) {
    if (window.last == 0) return;
    DrawRun(frame, font, x, y, text, window.first, window.last, window.lowered, window.loweredCount, window.also,
            window.alsoCount);
}

void DrawReverseLabel(FrameBuffer& frame, const GlyphFont& font) {
    DrawPlainText(frame, font, kReverseLabelX, kReverseLabelY, kReverseLabel);
}

}  // namespace kivo
