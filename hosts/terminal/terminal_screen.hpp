// The screen mode that the terminal display puts the terminal in (alternate
// screen, hidden cursor, no line wrap), kept where every way out of the
// program can undo it and where a continue after a stop can put it back.
//
// The console calls LeaveTerminalScreen() wherever it restores the terminal
// (normal end, exit after Ctrl-C, fatal signals, SIGTSTP before stopping) and
// ResumeTerminalScreen() after SIGCONT, once its raw mode is back. Both are
// async-signal-safe: they only write() fixed bytes and flip lock-free flags,
// and they do nothing while no terminal display is entered.
#pragma once

#include <string_view>

namespace kivo {

// The bytes that enter and leave the terminal display's screen mode.
inline constexpr std::string_view kTerminalScreenEnter = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
inline constexpr std::string_view kTerminalScreenLeave = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// Record that the screen mode is now on (off) for the terminal on fd. The
// caller writes the bytes itself; these only keep the record.
void MarkTerminalScreenEntered(int fd) noexcept;
void MarkTerminalScreenLeft() noexcept;

// Leave the screen mode if it is on (restore path; safe in a signal handler).
// It stays armed: a later ResumeTerminalScreen() enters it again.
void LeaveTerminalScreen() noexcept;
// Enter the screen mode again if the display is entered but the screen was
// left by LeaveTerminalScreen() (after SIGCONT; safe in a signal handler).
void ResumeTerminalScreen() noexcept;
// True once after ResumeTerminalScreen() put the screen back: the picture
// has to be redrawn whole.
bool TakeTerminalScreenResumed() noexcept;

}  // namespace kivo
