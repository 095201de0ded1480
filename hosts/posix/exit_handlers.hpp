// The one list of what has to be undone on every way out of the program, and
// the one handler of the signals that end it. The terminal puts its restore
// on the list, kivo-export the removal of its unfinished outputs, a lent
// standard error its giving back. The list runs, in the order it was filled,
// on an exit() that skips the destructors (a library giving up), on a fatal
// loss the program decides on (the display gone), on every signal whose
// default action ends the process, and on a fault; then the process ends as
// it would have without the list: it dies of the signal, or a fault of its
// own meets the action it had before (a sanitizer's report). Everything the handler
// touches is lock-free, and it calls only async-signal-safe functions; so must
// every handler on the list.
#pragma once

#include <signal.h>

#include <string_view>

namespace kivo {

// Why the list runs.
struct ExitCause {
    int signal = 0;      // the ending signal; 0 for an exit() or a fatal loss
    bool crash = false;  // a fault of the program itself, not a signal sent to it
};

using ExitHandler = void (*)(const ExitCause& cause) noexcept;

// Puts `handler` on the list (once, however often it is added); false when
// the list is full. The first entry installs the signal handler for every
// ending signal that is not ignored; a signal ignored when we started (nohup,
// a background job) stays ignored.
bool AddExitHandler(ExitHandler handler) noexcept;
// Takes `handler` off the list; with the last one the signals get back the
// actions they had before.
void RemoveExitHandler(ExitHandler handler) noexcept;

// Ctrl-C (SIGINT) ends the process with this exit status once the list has
// run, instead of dying of the signal. Negative: it dies of it (the default).
void EndInterruptWith(int status) noexcept;

// The end after a fatal loss (the display connection gone): the list run,
// `line` and a line end on standard error, the process ended with `status` at
// once. Safe in a signal handler and in a library's error callback.
[[noreturn]] void EndAfterFatalLoss(std::string_view line, int status) noexcept;

// Keeps the ending signals (not the faults) waiting while it lives, so that
// the list never sees a half-made change.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() noexcept;
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t saved_;
};

// Keeps the ending signals away from the calling thread for good: from worker
// threads, so that the main thread takes them, and from the main thread once
// its outputs are being named (what it then says has to be the truth).
void BlockEndingSignals() noexcept;
// Lets the ending signals in again on the calling thread: one that came while
// they were kept away ends the process now, as it would have then (the list
// run, Ctrl-C's status or death by the signal).
void LetEndingSignalsIn() noexcept;

}  // namespace kivo
