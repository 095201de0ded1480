#include "hosts/web/web_platform.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gfx/frame_buffer.hpp"
#include "gfx/palette.hpp"
#include "platform/helpers.hpp"
#include "hosts/common/line_editor.hpp"

// The page's side of the host lives in web/page.js as `kivoPage`.
// clang-format off
EM_JS(void, kivo_page_console, (const char* text, int length, int row, int column), {
    kivoPage.showConsole(UTF8ToString(text, length), row, column);
});
EM_JS(void, kivo_page_graphics, (int on), { kivoPage.graphics(on !== 0); });
EM_JS(void, kivo_page_present, (const void* rgba, int frame), { kivoPage.present(rgba, frame); });
EM_JS(void, kivo_page_paused, (int on), { kivoPage.paused(on !== 0); });
EM_JS(void, kivo_page_held, (int on), { kivoPage.held(on !== 0); });
EM_JS(void, kivo_page_farewell, (int on), { kivoPage.farewell(on !== 0); });
// each key code the animation is given, with the frame whose key poll takes it
EM_JS(void, kivo_page_key_used, (int frame, int code), { kivoPage.keyUsed(frame, code); });
EM_JS(int, kivo_page_audio_rate, (), { return kivoPage.audioRate(); });
EM_JS(void, kivo_page_tone, (const float* samples, int count, int frame, int hz), {
    kivoPage.tone(samples, count, frame, hz);
});
EM_JS(int, kivo_page_history_load, (char* out, int size), { return kivoPage.loadHistory(out, size); });
EM_JS(void, kivo_page_history_save, (const char* text, int length), {
    kivoPage.saveHistory(UTF8ToString(text, length));
});
EM_JS(void, kivo_page_error, (const char* text, int length), { console.error(UTF8ToString(text, length)); });
// wait: until a key or a wake-up from the page, at most ms (forever when
// negative); sleep: exactly ms, whatever comes meanwhile
EM_ASYNC_JS(void, kivo_page_wait, (double ms), { await kivoPage.wait(ms); });
EM_ASYNC_JS(void, kivo_page_sleep, (double ms), { await kivoPage.sleep(ms); });
EM_ASYNC_JS(int, kivo_page_read_font, (void* dest, int size), { return await kivoPage.readFont(dest, size); });
// clang-format on

namespace kivo {

namespace {

std::uint32_t PackedColour(const Rgb& c) {
    // canvas pixels are bytes R, G, B, A in memory: little-endian words
    return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
           static_cast<std::uint32_t>(c.b) << 16 | 0xFF000000u;
}

// The pattern history in the browser's storage for the page, shared by its tabs.
class PageHistory : public HistoryStore {
public:
    // The most of it that is read: its newest whole lines that fit (500
    // lines of 126 characters, as UTF-8, take less).
    static constexpr std::size_t kMostBytes = 256 * 1024;

    std::optional<std::string> Read() override {
        std::string text(kMostBytes, '\0');
        const int length = kivo_page_history_load(text.data(), static_cast<int>(text.size()));
        text.resize(std::min(static_cast<std::size_t>(std::max(length, 0)), text.size()));
        return text;
    }
    void Replace(const std::string& text) override {
        kivo_page_history_save(text.data(), static_cast<int>(text.size()));
    }
};

// The page's clock (milliseconds) in the retrace schedule's nanoseconds.
std::int64_t ScheduleNs(double ms) { return std::llround(ms * 1e6); }

}  // namespace

WebPlatform::WebPlatform() : rgba_(kFrameBytes, 0) {}

bool WebPlatform::KeyPressed(std::string_view key, PageKeyModifiers mods, bool repeat) {
    const bool plain = !mods.ctrl && !mods.alt && !mods.meta;
    // Pause/Break and F12 hold the animation and let it go on (elsewhere F12
    // stays the browser's)
    if (plain && inGraphics_ && (key == "Pause" || key == "F12")) {
        if (!repeat) keys_.PressPause();
        return true;
    }
    const std::optional<PageKey> decoded = KeyFromPage(key, mods);
    if (!decoded) return false;
    // F in the graphics mode is the page's full-screen switch, no key of the program
    if (inGraphics_ && decoded->kind == PageKey::Kind::Char && UpperChar(decoded->code) == 'F') return true;
    const bool kept = decoded->kind == PageKey::Kind::Scan ? keys_.PushScan(decoded->code) : keys_.PushChar(decoded->code);
    if (kept && inGraphics_) {
        if (decoded->kind == PageKey::Kind::Scan) kivo_page_key_used(static_cast<int>(frame_), 0);
        kivo_page_key_used(static_cast<int>(frame_), decoded->code);
    }
    return true;
}

void WebPlatform::ShowConsole() {
    if (console_.Version() == shownVersion_) return;
    shownVersion_ = console_.Version();
    const std::string text = console_.ScreenUtf8();
    kivo_page_console(text.data(), static_cast<int>(text.size()), console_.CursorRow(), console_.CursorColumn());
}

void WebPlatform::WaitForKey(double ms) {
    ShowConsole();
    kivo_page_wait(ms);
    EndForSwitch();
}

void WebPlatform::WaitForRestart() {
    keys_.Clear();
    ShowConsole();
    kivo_page_farewell(1);
    while (keys_.Empty() && !switchTo_) kivo_page_wait(-1);
    kivo_page_farewell(0);
    keys_.Clear();
}

void WebPlatform::SwitchNotation(Notation notation) { switchTo_ = notation; }

std::optional<Notation> WebPlatform::TakeSwitch() {
    const std::optional<Notation> asked = switchTo_;
    switchTo_.reset();
    switching_ = false;
    inPrompt_ = false;
    return asked;
}

void WebPlatform::EndForSwitch() {
    if (!switchTo_ || switching_) return;
    switching_ = true;
    keptLine_ = inPrompt_ ? promptLine_ : lastPattern_;
    keys_.Clear();
    throw ProgramExit{0};
}

void WebPlatform::ClearScreen() { console_.ClearScreen(); }
void WebPlatform::WriteText(std::string_view text) { console_.WriteText(text); }
void WebPlatform::WriteLineEnd() { console_.WriteLineEnd(); }

std::optional<Cp437Text> WebPlatform::ReadLine() { return ReadTypedLine(LineReader::Prompt::Plain); }

std::optional<Cp437Text> WebPlatform::ReadTypedLine(LineReader::Prompt prompt) {
    const int startRow = console_.CursorRow();
    const int startColumn = console_.CursorColumn();
    const std::uint64_t startScrolls = console_.Scrolls();
    const bool pattern = prompt == LineReader::Prompt::Editable;
    inPrompt_ = pattern;
    promptLine_.clear();
    if (pattern && !keptLine_.empty()) {
        // the line kept over a switch of the notation, as if typed and then edited
        Cp437Text kept = std::move(keptLine_);
        keptLine_.clear();
        console_.WriteText(kept);
        promptLine_ = kept;
        std::optional<LineKey> first;
        while (!(first = PopLineKey(keys_))) WaitForKey(-1);
        return EditLine(startRow, startColumn, startScrolls, std::move(kept), *first);
    }
    LineReader reader(prompt);
    for (;;) {
        while (const std::optional<LineKey> key = PopLineKey(keys_)) {
            switch (reader.Key(*key)) {
                case LineReader::Action::Ignore:
                    break;
                case LineReader::Action::Echo:
                    console_.WriteText(std::string_view(&reader.Line().back(), 1));
                    break;
                case LineReader::Action::Erase:
                    console_.EraseLast();
                    break;
                case LineReader::Action::Done:
                    console_.WriteLineEnd();
                    inPrompt_ = false;
                    return reader.Line();
                case LineReader::Action::Edit:
                    return EditLine(startRow, startColumn, startScrolls, reader.Line(), *key);
            }
            if (pattern) promptLine_ = reader.Line();
        }
        WaitForKey(-1);
    }
}

void WebPlatform::RememberPattern(const Cp437Text& line) { Remember(line); }

std::optional<Cp437Text> WebPlatform::ReadPatternLine() {
    // the history as the page's storage holds it when the prompt first asks
    if (!history_) history_.emplace(std::make_unique<PageHistory>());
    std::optional<Cp437Text> line = ReadTypedLine(LineReader::Prompt::Editable);
    if (line) Remember(*line);
    return line;
}

Cp437Text WebPlatform::EditLine(int startRow, int startColumn, std::uint64_t startScrolls, Cp437Text typed,
                                LineKey first) {
    LineEditor editor(history_->Entries(), std::move(typed));
    LineKey key = first;
    for (;;) {
        const LineEditor::Result result = editor.Key(key);
        if (result == LineEditor::Result::Changed)
            ShowEdited(startRow, startColumn, startScrolls, editor.Line(), editor.Cursor());
        if (result == LineEditor::Result::Done) {
            if (editor.Cursor() != editor.Line().size())
                ShowEdited(startRow, startColumn, startScrolls, editor.Line(), editor.Line().size());
            console_.WriteLineEnd();
            inPrompt_ = false;
            return editor.Line();
        }
        promptLine_ = editor.Line();
        std::optional<LineKey> next;
        while (!(next = PopLineKey(keys_))) WaitForKey(-1);
        key = *next;
    }
}

void WebPlatform::Remember(const Cp437Text& line) {
    if (!history_) history_.emplace(std::make_unique<PageHistory>());
    history_->Add(line);
    if (!line.empty()) lastPattern_ = line;
    if (onPattern) onPattern(line);
}

void WebPlatform::ShowEdited(int startRow, int startColumn, std::uint64_t startScrolls, const Cp437Text& line,
                             std::size_t cursor) {
    // the row where the line began, as far as it has scrolled up since
    const auto rowNow = [&] { return startRow - static_cast<int>(console_.Scrolls() - startScrolls); };
    console_.MoveTo(std::max(rowNow(), 0), startColumn);
    console_.ClearToEnd();
    console_.WriteText(line);
    if (cursor < line.size()) {
        const std::size_t at = static_cast<std::size_t>(startColumn) + cursor;
        console_.MoveTo(rowNow() + static_cast<int>(at / WebConsole::kColumns), static_cast<int>(at % WebConsole::kColumns));
    }
}

std::optional<std::uint8_t> WebPlatform::GetKey() {
    while (keys_.Empty()) WaitForKey(-1);
    return keys_.Pop();
}

bool WebPlatform::KeyWaiting() {
    if (inGraphics_) {
        // one key poll a frame: the frame's scripted keys come before it
        for (auto it = frameKeys_.begin(); it != frameKeys_.end();) {
            if (it->frame <= frame_) {
                if (keys_.PushChar(it->code)) kivo_page_key_used(static_cast<int>(frame_), it->code);
                it = frameKeys_.erase(it);
            } else {
                ++it;
            }
        }
        ++frame_;
    }
    return !keys_.Empty();
}

void WebPlatform::StartTone(std::uint16_t hz) {
    toneHz_ = hz;
    toneFrame_ = frame_;
    toneMs_ = 0;
}

void WebPlatform::StopTone() {
    if (!toneHz_) return;
    // the tone lasts the waits the program made while it sounded, not the
    // page's time: a hidden tab's timers fire a second late, a busy
    // machine's late too, and the throw's 10 ms would become that long
    const double seconds = toneMs_ / 1000.0;
    const int rate = kivo_page_audio_rate();
    int count = 0;
    if (rate > 0 && seconds > 0.0 && seconds < 60.0) {
        count = static_cast<int>(std::llround(seconds * rate));
        ToneRenderer renderer(rate);
        renderer.Add(*toneHz_, count, 0);
        toneSamples_.assign(static_cast<std::size_t>(count), 0.0f);
        renderer.Render(toneSamples_.data(), count);
    }
    kivo_page_tone(toneSamples_.data(), count, static_cast<int>(toneFrame_), *toneHz_);
    toneHz_.reset();
}

void WebPlatform::PauseMs(std::uint16_t ms) {
    if (ms == 0) return;
    if (toneHz_) toneMs_ += ms;
    // the wait ends at its time, keys or not
    const double until = emscripten_get_now() + ms;
    for (;;) {
        const double left = until - emscripten_get_now();
        if (left <= 0) return;
        kivo_page_sleep(left);
    }
}

void WebPlatform::EnterGraphicsMode() {
    inGraphics_ = true;
    retrace_.Reset();
    frame_ = 1;
    kivo_page_graphics(1);
    if (onGraphicsMode) onGraphicsMode(true);
}

void WebPlatform::LeaveGraphicsMode() {
    inGraphics_ = false;
    testHold_ = false;
    pause_.Take(keys_, false);
    frameKeys_.clear();
    kivo_page_graphics(0);
    if (onGraphicsMode) onGraphicsMode(false);
    console_.ClearScreen();
}

void WebPlatform::WaitRetrace() {
    const double deadline = static_cast<double>(retrace_.Next(ScheduleNs(emscripten_get_now()))) / 1e6;
    for (;;) {
        const double left = deadline - emscripten_get_now();
        if (left <= 0) break;
        kivo_page_sleep(left);
    }
    EndForSwitch();
    pause_.Take(keys_, inGraphics_);
    if (pause_.Paused() || testHold_ || hidden_) HoldWhilePaused();
}

void WebPlatform::HoldWhilePaused() {
    const double heldFrom = emscripten_get_now();
    kivo_page_held(testHold_ ? 1 : 0);
    kivo_page_paused(pause_.Paused() ? 1 : 0);
    while (pause_.Paused() || testHold_ || hidden_) {
        kivo_page_wait(-1);
        if (switchTo_) {
            kivo_page_held(0);
            kivo_page_paused(0);
            EndForSwitch();
        }
        pause_.Take(keys_, inGraphics_);
        kivo_page_paused(pause_.Paused() ? 1 : 0);
    }
    kivo_page_held(0);
    kivo_page_paused(0);
    // the animation's time stood still: the refreshes go on from now
    retrace_.Shift(ScheduleNs(emscripten_get_now() - heldFrom));
}

void WebPlatform::Present(const FrameBuffer& frame) {
    static const auto colours = [] {
        std::array<std::uint32_t, 256> packed{};
        for (std::size_t i = 0; i < packed.size(); ++i) packed[i] = PackedColour(VgaPalette[i]);
        return packed;
    }();
    for (std::size_t i = 0; i < kFrameBytes; ++i) rgba_[i] = colours[frame.pixels[i]];
    kivo_page_present(rgba_.data(), static_cast<int>(frame_));
    if (onPresent) onPresent();
    if (holdAt_ != 0 && frame_ == holdAt_) {
        holdAt_ = 0;
        testHold_ = true;
    }
}

FontReadResult WebPlatform::ReadFile(const char* name, std::uint8_t* dest, std::size_t size) {
    // the page has one file beside it
    if (std::strcmp(name, "font.dat") != 0) return FontReadResult{FontReadStatus::NotFound, 0, {}};
    const int got = kivo_page_read_font(dest, static_cast<int>(size));
    if (got < 0) return FontReadResult{FontReadStatus::NotFound, 0, {}};
    return FontReadResult{FontReadStatus::Ok, static_cast<std::size_t>(got), {}};
}

void WebPlatform::ReportError(std::string_view line) {
    kivo_page_error(line.data(), static_cast<int>(line.size()));
}

}  // namespace kivo
