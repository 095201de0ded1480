// The real program's platform: the terminal console, plus the graphics
// display chosen when the first animation starts (the SDL window where a
// display can be opened, otherwise the terminal itself, otherwise none), and
// the tone output.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "hosts/common/display.hpp"
#include "hosts/common/tone_output.hpp"
#include "hosts/common/key_buffer.hpp"
#include "hosts/common/pause_state.hpp"
#include "platform/platform.hpp"
#include "hosts/posix/retrace_clock.hpp"
#include "hosts/common/line_history.hpp"
#include "hosts/posix/waiter.hpp"
#include "hosts/terminal/terminal_console.hpp"

namespace kivo {

// What kivo's command line chooses for the host.
struct HostOptions {
    enum class Display { Automatic, Window, Terminal };
    Display display = Display::Automatic;
    bool fullScreen = false;
    bool sound = true;
};

class HostPlatform : public Platform {
public:
    explicit HostPlatform(HostOptions options = {});
    ~HostPlatform() override;

    void ClearScreen() override;
    void WriteText(std::string_view text) override;
    void WriteLineEnd() override;
    std::optional<Cp437Text> ReadLine() override;
    // The pattern prompt: with the history of earlier patterns where the
    // input is a terminal.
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
    void ShowTicker(std::string_view visibleText, const TickerMarks& marks, bool reverse) override;
    FontReadResult ReadFile(const char* name, std::uint8_t* dest, std::size_t size) override;
    void ReportError(std::string_view line) override;

    // Opens the window now, before the first animation needs it (--window has
    // to know at the start that there is one); false when there is none.
    bool OpenWindow();
    // Whether the terminal display can show the animation: standard output
    // is a terminal that takes escape sequences (--terminal has to know too).
    bool TerminalCanShowPicture() const { return console_.OutputHasEscapes(); }
    // The errno of a write that lost the console's text, 0 when all of it
    // was written (what is still buffered is written first).
    int OutputError() {
        console_.Flush();
        return console_.OutputError();
    }
    // A pattern taken at the prompt without being typed (from the command line).
    void RememberPattern(const Cp437Text& pattern);

private:
    // A window is shown, and keys come from it as well as from the terminal.
    bool WindowGivesKeys() const { return inGraphics_ && display_ && display_->ProvidesKeys(); }
    // The sources of the one wait: the console's, and the window's
    // connection where `withWindow`.
    WaitSources Sources(bool withWindow) const;
    // Takes in what a wait found: the terminal's input and the signals'
    // self-pipe where flagged, the window where its connection is flagged or
    // its events are queued already; then the pause presses.
    void Take(const ReadySources& ready);
    // A look at every source without waiting, and what it found taken in.
    void Pump();
    // One wait until `until` (forever without it) on the console's sources
    // (and the window's where `withWindow`), then what it found taken in.
    void WaitAndTake(WaitDeadline until, bool withWindow);
    // Sleeps to `deadline`, taking in keys and window events as they come.
    void SleepTo(std::chrono::steady_clock::time_point deadline);
    // Holds the frame loop while the animation is paused.
    void HoldWhilePaused();
    // No key will ever come: the terminal input has ended and no window is open.
    bool KeysExhausted() const;

    HostOptions options_;
    TerminalConsole console_;
    std::optional<PatternHistory> history_;  // none where the input is no terminal
    KeyBuffer keys_;
    PauseState pause_;
    std::chrono::steady_clock::time_point lastPump_{};
    std::chrono::steady_clock::time_point lastWindowPump_{};
    RetraceClock retrace_;
    bool displayChosen_ = false;
    bool inGraphics_ = false;
    std::unique_ptr<Display> display_;
    std::unique_ptr<ToneOutput> tone_;
    bool toneChosen_ = false;
    std::optional<std::uint16_t> toneHz_;
    std::chrono::steady_clock::time_point toneStart_{};
};

}  // namespace kivo
