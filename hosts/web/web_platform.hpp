// The browser host: the program in a web page, compiled to WebAssembly. The
// console is the page's 80 x 25 text grid, the graphics mode its canvas, keys
// come from the page's key events into the bounded keyboard buffer, tones go
// to Web Audio, and time is the page's performance.now(). Calls that wait
// (ReadLine, GetKey, WaitRetrace, PauseMs) hand control back to the browser
// until they may go on (ASYNCIFY), so the page stays responsive.
//
// The page talks to it through the functions that the web entry exports: a
// key pressed, and the test hooks (keys at given frames, holding a frame).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/key_buffer.hpp"
#include "hosts/common/line_history.hpp"
#include "hosts/common/line_reader.hpp"
#include "hosts/common/pause_state.hpp"
#include "hosts/common/tone_renderer.hpp"
#include "hosts/common/retrace_schedule.hpp"
#include "hosts/web/web_console.hpp"
#include "hosts/web/web_keys.hpp"
#include "platform/notation.hpp"
#include "platform/platform.hpp"

namespace kivo {

class WebPlatform : public Platform {
public:
    WebPlatform();

    // --- from the page ---
    // A key pressed on the page (KeyboardEvent.key and its modifiers). True
    // when the page is to keep the browser from acting on it.
    bool KeyPressed(std::string_view key, PageKeyModifiers mods, bool repeat);
    // The page's tab hidden (true) or shown again: a hidden tab holds the
    // animation, as the pause key does, until it is shown.
    void SetHidden(bool hidden) { hidden_ = hidden; }
    // The page's notation switch: the program starts again at once in
    // `notation`, at its help screen and prompt, with the line kept (the one
    // being typed at the prompt, else the last pattern entered): the current
    // run ends at its next wait.
    void SwitchNotation(Notation notation);
    // After a run ended: whether the switch ended it, and the notation asked for.
    std::optional<Notation> TakeSwitch();
    // Told after each picture presented (the page follows the animation's switches).
    std::function<void()> onPresent;
    // Told each pattern entered (typed or a link's).
    std::function<void(const Cp437Text&)> onPattern;
    // A pattern that was entered for the user (a start link's), added to the
    // history as a typed one is.
    void RememberPattern(const Cp437Text& line);
    // Told when the animation starts (true) and ends: the page's address
    // shows the pattern meanwhile.
    std::function<void(bool)> onGraphicsMode;
    // A key code typed at the start of a frame of the running animation
    // (frames count from 1, as in kivo-export): a link's keys, and the
    // tests'; and for the tests, holding the picture once frame `frame` has
    // been presented, until released.
    void KeyAtFrame(std::uint32_t frame, std::uint8_t code) { frameKeys_.push_back({frame, code}); }
    void HoldAtFrame(std::uint32_t frame) { holdAt_ = frame; }
    void Release() { testHold_ = false; }

    // After the program ended: the farewell stays until a key is pressed.
    void WaitForRestart();

    // --- Platform ---
    void ClearScreen() override;
    void WriteText(std::string_view text) override;
    void WriteLineEnd() override;
    std::optional<Cp437Text> ReadLine() override;
    // The pattern prompt edits its line and keeps a history of the patterns
    // typed (in the browser's storage for the page, shared by its tabs: each
    // new pattern is added to what the storage holds then), as the terminal does.
    std::optional<Cp437Text> ReadPatternLine() override;
    std::optional<std::uint8_t> GetKey() override;
    bool KeyWaiting() override;
    void StartTone(std::uint16_t hz) override;
    void StopTone() override;
    void PauseMs(std::uint16_t ms) override;
    void EnterGraphicsMode() override;
    void LeaveGraphicsMode() override;
    void WaitRetrace() override;
    void Present(const FrameBuffer& frame) override;
    FontReadResult ReadFile(const char* name, std::uint8_t* dest, std::size_t size) override;
    void ReportError(std::string_view line) override;

private:
    struct FrameKey {
        std::uint32_t frame;
        std::uint8_t code;
    };
    // Shows the console on the page if it changed.
    void ShowConsole();
    // Hands control to the browser until a key arrives or `ms` have passed.
    void WaitForKey(double ms);
    void HoldWhilePaused();
    // A line typed at the console: the reader's, and the line editor's from
    // the first editing key on (the pattern prompt's).
    std::optional<Cp437Text> ReadTypedLine(LineReader::Prompt prompt);
    Cp437Text EditLine(int startRow, int startColumn, std::uint64_t startScrolls, Cp437Text typed, LineKey first);
    // A pattern entered at the prompt, added to the history (none when empty).
    void Remember(const Cp437Text& line);
    // Shows the edited line from where it began, the cursor where the editor says.
    void ShowEdited(int startRow, int startColumn, std::uint64_t startScrolls, const Cp437Text& line, std::size_t cursor);

    WebConsole console_;
    std::uint32_t shownVersion_ = ~0u;
    KeyBuffer keys_;
    std::optional<PatternHistory> history_;  // read when the pattern prompt first asks
    bool inGraphics_ = false;

    RetraceSchedule retrace_;
    PauseState pause_;       // the pause key holds the animation
    bool testHold_ = false;  // a test holds the picture it asked for
    bool hidden_ = false;    // the page's tab is hidden

    // the notation switch: the run ends at its next wait
    std::optional<Notation> switchTo_;
    bool switching_ = false;   // the run is ending for it
    bool inPrompt_ = false;    // the pattern prompt reads its line
    Cp437Text promptLine_;     // the line at the prompt so far
    Cp437Text lastPattern_;    // the last pattern entered
    Cp437Text keptLine_;       // what the next pattern prompt starts with
    // Ends the run (ProgramExit) when the switch asked for it.
    void EndForSwitch();

    // frames of the running animation, counted by its key polls (one a frame)
    std::uint32_t frame_ = 0;
    std::uint32_t holdAt_ = 0;
    std::vector<FrameKey> frameKeys_;

    std::optional<std::uint16_t> toneHz_;
    std::uint32_t toneFrame_ = 0;
    double toneMs_ = 0;  // the program's waits while the tone sounds
    std::vector<float> toneSamples_;

    std::vector<std::uint32_t> rgba_;
};

}  // namespace kivo
