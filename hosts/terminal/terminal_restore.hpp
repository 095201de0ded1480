// The one record of how to put the terminal back as it was found, and the
// restore that every way out of the program takes through it: the console's
// destructor, and, as an entry on the exit-handler list of hosts/posix, the
// ending and fault signals, an exit() that skips the destructors (a library
// giving up) and a fatal loss (the display connection gone). A stop puts the
// terminal back for a while; the raw mode and the screen return on continue.
//
// The record holds the terminal's mode as found and the raw mode of the run
// (kept by the console), and whether the terminal display's screen mode
// (alternate screen, hidden cursor, no line wrap) is on (kept by the
// display). Everything the signal handlers touch is lock-free and written
// before they are installed; the restore functions only call
// async-signal-safe functions.
#pragma once

#include <termios.h>

#include <string_view>

namespace kivo {

// --- the console's part ------------------------------------------------------

// Takes the record for one console; false while another console holds it.
bool ClaimTerminalRecord() noexcept;
// The writing end of the self-pipe that wakes the console's input wait after
// a resize or a continue.
void SetTerminalWakeFd(int fd) noexcept;
// The terminal on fd, as it was found and in the raw mode of the run.
void RecordTerminalModes(int fd, const termios& saved, const termios& raw) noexcept;
// Installs the handlers of every way out (once the record is complete) and
// puts raw mode on. True when a stop (Ctrl-Z) can be passed on: job control
// is there.
bool EnterRawModeWithRestore() noexcept;
// The normal end: the terminal restored for good, the handlers gone, the
// record given up (the wake pipe's writing end closed).
void ReleaseTerminalRecord() noexcept;
// True once after the terminal was resized.
bool TakeTerminalResized() noexcept;

// What the self-pipe's bytes mean.
inline constexpr char kWakeResize = 'W';
inline constexpr char kWakeContinue = 'C';

// While it lives, Ctrl-C, Ctrl-\ and Ctrl-Z raise their signals as in the
// terminal's own mode, so that they act during work that reads no keys (a
// display or a sound device slow to open, a font file on a slow disk); raw
// mode as before afterwards. Nothing where the terminal is not in raw mode.
class SignalKeysWhileBusy {
public:
    SignalKeysWhileBusy() noexcept;
    ~SignalKeysWhileBusy();
    SignalKeysWhileBusy(const SignalKeysWhileBusy&) = delete;
    SignalKeysWhileBusy& operator=(const SignalKeysWhileBusy&) = delete;

private:
    bool on_ = false;
};

// --- the terminal display's screen mode --------------------------------------

// The bytes that enter and leave the terminal display's screen mode.
inline constexpr std::string_view kTerminalScreenEnter = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
inline constexpr std::string_view kTerminalScreenLeave = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// Record that the screen mode is now on (off) for the terminal on fd. The
// caller writes the bytes itself; these only keep the record.
void MarkTerminalScreenEntered(int fd) noexcept;
void MarkTerminalScreenLeft() noexcept;
// True once after a continue put the screen mode back: the picture has to be
// redrawn whole.
bool TakeTerminalScreenResumed() noexcept;

// --- every way out -----------------------------------------------------------

// The terminal as it was found: the screen mode left, the mode as found, keys
// typed but never read discarded (so that they do not reach the shell).
// Nothing when the record holds nothing to undo. Safe in a signal handler.
void RestoreTerminal() noexcept;
// After a continue: raw mode and the screen mode back, and the console woken
// to redraw its line. Safe in a signal handler.
void ResumeTerminal() noexcept;

}  // namespace kivo
