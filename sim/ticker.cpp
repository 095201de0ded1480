#include "sim/ticker.hpp"

#include <algorithm>
#include <cstddef>

#include "sim/pattern_language.hpp"

namespace kivo {

namespace {

constexpr std::size_t kTickerBefore = 10;
constexpr std::size_t kTickerAfter = 9;
constexpr std::size_t kTickerWidth = 20;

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
    // The ticker walks back over the modifiers to the beat played last. An
    // accepted pattern holds a digit, so the walk stops; the bound keeps a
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
        DrawPlainText(frame, font, x, y, text);
        return;
    }
    DrawTicker(frame, font, x, y, text, TickerWindowOf(text, pos, len));
}

}  // namespace kivo
