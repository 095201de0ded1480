#include "hosts/desktop/host_platform.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "hosts/posix/font_file.hpp"
#include "hosts/posix/history_file.hpp"
#include "hosts/posix/write_all.hpp"
#include "hosts/sdl/sdl_audio.hpp"
#include "hosts/sdl/sdl_window.hpp"
#include "hosts/terminal/terminal_display.hpp"
#include "hosts/terminal/terminal_restore.hpp"

namespace kivo {

namespace {

// True where both descriptors write to the same file, pipe or terminal.
bool SameFile(int first, int second) {
    struct stat a{};
    struct stat b{};
    return fstat(first, &a) == 0 && fstat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

HostPlatform::HostPlatform(HostOptions options) : options_(options) {
    // typed patterns are kept; lines that come from a file or a pipe are not
    if (console_.InputIsTerminal()) history_.emplace(HistoryFile::At(HistoryFile::DefaultPath(std::getenv)));
}

void HostPlatform::RememberPattern(const Cp437Text& pattern) {
    if (history_) history_->Add(pattern);
}

bool HostPlatform::OpenWindow() {
    if (!displayChosen_) {
        displayChosen_ = true;
        display_ = OpenSdlWindow(options_.fullScreen);
    }
    return display_ != nullptr;
}

HostPlatform::~HostPlatform() {
    // the display and the audio go before the console restores the terminal
    display_.reset();
    tone_.reset();
}

WaitSources HostPlatform::Sources(bool withWindow) const {
    return WaitSources{console_.InputWaitFd(), console_.WakeFd(), withWindow && display_ ? display_->EventFd() : -1};
}

void HostPlatform::Take(const ReadySources& ready) {
    const auto now = std::chrono::steady_clock::now();
    lastPump_ = now;
    console_.TakeInput(keys_, ready);
    // a window is pumped while hidden too (it drops what comes then), so its
    // events never pile up between animations; it is pumped when its
    // connection has something, when events were read along with a reply,
    // at every look where it gives no descriptor, and at least once a second
    // (SDL keeps the screen saver off from its pump)
    if (display_ && (inGraphics_ || display_->ProvidesKeys())) {
        if (ready.display || display_->EventFd() < 0 || display_->EventsQueued() ||
            now - lastWindowPump_ >= std::chrono::seconds(1)) {
            lastWindowPump_ = now;
            display_->PumpEvents(keys_);
        }
    }
    pause_.Take(keys_, inGraphics_);
}

void HostPlatform::Pump() {
    const bool window = display_ && (inGraphics_ || display_->ProvidesKeys());
    Take(WaitForSources(Sources(window), std::chrono::steady_clock::now()));
}

void HostPlatform::WaitAndTake(WaitDeadline until, bool withWindow) {
    // an ESC read alone counts as it stands when its time is up
    until = EarlierDeadline(until, console_.InputDeadline());
    // events read from the window's connection already: only a look
    if (withWindow && display_ && display_->EventsQueued()) until = std::chrono::steady_clock::now();
    Take(WaitForSources(Sources(withWindow), until));
}

bool HostPlatform::KeysExhausted() const {
    if (!keys_.Empty() || !console_.InputEnded()) return false;
    return !WindowGivesKeys();
}

void HostPlatform::ClearScreen() { console_.ClearScreen(); }
void HostPlatform::WriteText(std::string_view text) { console_.WriteText(text); }
void HostPlatform::WriteLineEnd() { console_.WriteLineEnd(); }

std::optional<Cp437Text> HostPlatform::ReadLine() {
    return console_.ReadLine(keys_, [this] { Pump(); });
}

std::optional<Cp437Text> HostPlatform::ReadPatternLine() {
    if (!history_) return ReadLine();
    std::optional<Cp437Text> line = console_.ReadLine(keys_, [this] { Pump(); }, &history_->Entries());
    if (line) history_->Add(*line);
    return line;
}

std::optional<std::uint8_t> HostPlatform::GetKey() {
    // a key already waiting is taken as it stands (the frame's key poll has
    // just looked)
    if (keys_.Empty()) Pump();
    for (;;) {
        if (!keys_.Empty()) return keys_.Pop();
        if (KeysExhausted()) return std::nullopt;
        // a shown window without a descriptor is pumped every few milliseconds
        const bool window = WindowGivesKeys();
        WaitDeadline until;
        if (window && display_->EventFd() < 0) until = std::chrono::steady_clock::now() + std::chrono::milliseconds(8);
        WaitAndTake(until, window);
    }
}

bool HostPlatform::KeyWaiting() {
    // the frame's key poll comes right after the sleep to the refresh, which
    // has just looked: no second look within the same millisecond
    if (std::chrono::steady_clock::now() - lastPump_ >= std::chrono::milliseconds(1)) Pump();
    return !keys_.Empty() || KeysExhausted();
}

void HostPlatform::StartTone(std::uint16_t hz) {
    toneHz_ = hz;
    toneStart_ = std::chrono::steady_clock::now();
}

void HostPlatform::StopTone() {
    if (!toneHz_) return;
    const std::chrono::duration<double> length = std::chrono::steady_clock::now() - toneStart_;
    if (tone_) tone_->Play(*toneHz_, length.count());
    toneHz_.reset();
}

void HostPlatform::PauseMs(std::uint16_t ms) {
    if (ms == 0) return;
    SleepTo(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
}

void HostPlatform::SleepTo(std::chrono::steady_clock::time_point deadline) {
    // one wait to the deadline on the terminal, the signals and the window,
    // which ends early only for what it then takes in; a deadline already
    // passed still gets its look
    const bool window = display_ && inGraphics_;
    // without a descriptor to wait on, a window is pumped every few milliseconds
    const bool slices = WindowGivesKeys() && display_->EventFd() < 0;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        WaitAndTake(slices ? std::min(deadline, now + std::chrono::milliseconds(8)) : deadline, window);
        if (std::chrono::steady_clock::now() >= deadline) return;
    }
}

void HostPlatform::EnterGraphicsMode() {
    // a display or sound device can be slow to open: Ctrl-C acts meanwhile
    const SignalKeysWhileBusy busy;
    if (!displayChosen_) {
        if (options_.display != HostOptions::Display::Terminal) OpenWindow();
        displayChosen_ = true;
        if (!display_) display_ = OpenTerminalDisplay(console_);
    }
    if (!display_) {
        // an animation nobody can see is no end the user chose
        ReportError("kivo: the animation cannot be shown: no display is reachable, and standard output is "
                    "no terminal that takes escape sequences");
        ExitProgram(1);
    }
    if (!toneChosen_) {
        toneChosen_ = true;
        if (options_.sound) tone_ = OpenSdlAudio();
    }
    if (display_) display_->Enter();
    retrace_.Reset();
    inGraphics_ = true;
    console_.SetGraphicsMode(true);
}

void HostPlatform::LeaveGraphicsMode() {
    if (display_) display_->Leave();
    inGraphics_ = false;
    pause_.Take(keys_, false);
    console_.SetGraphicsMode(false);
    console_.ClearScreen();
}

void HostPlatform::WaitRetrace() {
    SleepTo(retrace_.Next());
    if (pause_.Paused()) HoldWhilePaused();
}

void HostPlatform::HoldWhilePaused() {
    const auto heldFrom = std::chrono::steady_clock::now();
    const bool window = display_ && display_->ProvidesKeys();
    const bool windowWaits = window && display_->EventFd() >= 0;
    if (display_) display_->ShowPaused(true);
    Pump();  // what came while the title changed
    pause_.Hold([&] {
        // without a window only the terminal can end the pause
        if (!window && console_.InputWaitFd() < 0) return false;
        if (window && !windowWaits) {
            // a window without a descriptor (Wayland): asleep on the window's
            // events, then a look at the terminal too, 20 times a second
            display_->WaitEvents(std::chrono::milliseconds(50));
            Pump();
        } else {
            // asleep until the terminal, a signal or the window has something
            WaitAndTake(std::nullopt, window);
        }
        if (display_) display_->ShowPaused(pause_.Paused());
        return true;
    });
    if (display_) display_->ShowPaused(false);
    // the animation's time stood still: the refreshes go on from now
    retrace_.Shift(std::chrono::steady_clock::now() - heldFrom);
}

void HostPlatform::Present(const FrameBuffer& frame) {
    if (display_) display_->Present(frame);
}

void HostPlatform::ShowTicker(std::string_view visibleText, const TickerMarks& marks, bool reverse) {
    if (display_) display_->ShowTicker(visibleText, marks, reverse);
}

FontReadResult HostPlatform::ReadFile(const char* name, std::uint8_t* dest, std::size_t size) {
    const SignalKeysWhileBusy busy;  // a slow disk reads no keys
    return ReadFontFile(name, dest, size);
}

void HostPlatform::ReportError(std::string_view line) {
    // where the console's text and the errors go to one place (a terminal, a
    // pipe such as 2>&1), an error starts on a line of its own: the console's
    // line is ended first; elsewhere its text stays as it is
    if (console_.MidLine() && SameFile(console_.OutputFd(), 2)) console_.WriteLineEnd();
    console_.Flush();  // the console's text first, where both go to one terminal
    std::string text(line);
    text += '\n';
    // nothing more can be said when standard error is gone
    WriteAll(2, text);
}

}  // namespace kivo
