#include "hosts/terminal/terminal_restore.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "hosts/posix/exit_handlers.hpp"
#include "hosts/posix/write_all.hpp"

namespace kivo {

namespace {

// --- the record --------------------------------------------------------------
// Set before the handlers are installed and only read by them afterwards.

struct TerminalRecord {
    std::atomic<bool> owned{false};      // one console at a time holds the terminal
    std::atomic<int> rawFd{-1};          // the terminal in raw mode, -1 when none
    std::atomic<bool> rawWanted{false};  // raw mode belongs on it (not while restored for good)
    std::atomic<int> wakeFd{-1};         // writing end of the self-pipe
    std::atomic<bool> resized{false};
    termios saved{};                     // the terminal as it was found
    termios raw{};
    termios rawWithSignals{};            // raw, but the signal keys raise their signals
    std::atomic<bool> signalKeys{false}; // that one is on while the program is busy

    std::atomic<int> screenFd{-1};        // the terminal while the display is entered
    std::atomic<bool> screenOn{false};    // the enter bytes are in effect there
    std::atomic<bool> screenResumed{false};
};

TerminalRecord terminal;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the terminal record is read in signal handlers");

// How long a write on the way out may wait for a full terminal, each time.
constexpr int kRestoreStallMs = 200;

constexpr int kMostSignals = NSIG;
struct sigaction previousActions[kMostSignals];
bool installed[kMostSignals];

void Wake(char why) noexcept {
    const int fd = terminal.wakeFd.load();
    if (fd < 0) return;
    // a full pipe already holds a wake-up
    [[maybe_unused]] const ssize_t n = ::write(fd, &why, 1);
}

void SetTerminal(const termios& mode) noexcept {
    const int fd = terminal.rawFd.load();
    if (fd < 0) return;
    for (int tries = 0; tries < 5; ++tries) {
        if (tcsetattr(fd, TCSANOW, &mode) == 0 || errno != EINTR) return;
    }
}

// Leaves the screen mode if it is on. It stays armed: a continue enters it again.
void LeaveScreen() noexcept {
    const int fd = terminal.screenFd.load();
    if (fd < 0) return;
    if (terminal.screenOn.exchange(false)) WriteAll(fd, kTerminalScreenLeave, kRestoreStallMs);
}

// Enters the screen mode again if the display is entered but the screen was left.
void ResumeScreen() noexcept {
    const int fd = terminal.screenFd.load();
    if (fd < 0) return;
    if (!terminal.screenOn.exchange(true)) {
        WriteAll(fd, kTerminalScreenEnter, kRestoreStallMs);
        terminal.screenResumed.store(true);
    }
}

// The terminal as it was found, for now (a stop) or for good.
void Restore(bool discardInput) noexcept {
    const int savedErrno = errno;
    LeaveScreen();
    if (terminal.rawWanted.load()) {
        SetTerminal(terminal.saved);
        if (discardInput) tcflush(terminal.rawFd.load(), TCIFLUSH);
    }
    errno = savedErrno;
}

// Raw mode and the display's screen back after a stop.
void Reenter() noexcept {
    if (terminal.rawWanted.load()) SetTerminal(terminal.signalKeys.load() ? terminal.rawWithSignals : terminal.raw);
    ResumeScreen();
    Wake(kWakeContinue);
}

void UnblockSignal(int sig) noexcept {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void OnStop(int) {
    const int savedErrno = errno;
    Restore(false);
    struct sigaction mine {};
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTSTP, &standard, &mine);
    UnblockSignal(SIGTSTP);
    raise(SIGTSTP);  // stops here until continued
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    sigaction(SIGTSTP, &mine, nullptr);
    Reenter();
    errno = savedErrno;
}

void OnContinue(int) {
    const int savedErrno = errno;
    Reenter();
    errno = savedErrno;
}

void OnResize(int) {
    const int savedErrno = errno;
    terminal.resized.store(true);
    Wake(kWakeResize);
    errno = savedErrno;
}

// Every way out that ends the process: the terminal as it was found.
void RestoreOnExit(const ExitCause&) noexcept { RestoreTerminal(); }

// Installs `handler` for `sig` unless the signal was ignored when we started
// (nohup, background jobs of a shell without job control keep it ignored).
bool Install(int sig, void (*handler)(int), bool keepIgnored) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction previous {};
    if (sigaction(sig, nullptr, &previous) != 0) return false;
    if (keepIgnored && previous.sa_handler == SIG_IGN) return false;
    if (sigaction(sig, &action, &previousActions[sig]) != 0) return false;
    installed[sig] = true;
    return true;
}

void UninstallAll() {
    for (int sig = 1; sig < kMostSignals; ++sig) {
        if (!installed[sig]) continue;
        sigaction(sig, &previousActions[sig], nullptr);
        installed[sig] = false;
    }
}

}  // namespace

// --- the console's part ------------------------------------------------------

bool ClaimTerminalRecord() noexcept { return !terminal.owned.exchange(true); }

void SetTerminalWakeFd(int fd) noexcept { terminal.wakeFd.store(fd); }

void RecordTerminalModes(int fd, const termios& saved, const termios& raw) noexcept {
    terminal.saved = saved;
    terminal.raw = raw;
    terminal.rawWithSignals = raw;
    terminal.rawWithSignals.c_lflag |= ISIG;
    terminal.rawFd.store(fd);
}

bool EnterRawModeWithRestore() noexcept {
    // the handlers first: from the moment raw mode is on, every way out restores it
    AddExitHandler(RestoreOnExit);
    const bool canSuspend = Install(SIGTSTP, OnStop, true);
    Install(SIGCONT, OnContinue, false);
    Install(SIGWINCH, OnResize, false);
    if (terminal.rawFd.load() >= 0) {
        terminal.rawWanted.store(true);
        SetTerminal(terminal.raw);
    }
    return canSuspend;
}

void ReleaseTerminalRecord() noexcept {
    // no handler may put raw mode back, nor a signal end us, half-way through
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    Restore(true);
    terminal.rawWanted.store(false);
    RemoveExitHandler(RestoreOnExit);
    UninstallAll();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    terminal.rawFd.store(-1);
    const int wakeWrite = terminal.wakeFd.exchange(-1);
    if (wakeWrite >= 0) ::close(wakeWrite);
    terminal.resized.store(false);
    terminal.owned.store(false);
}

bool TakeTerminalResized() noexcept { return terminal.resized.exchange(false); }

SignalKeysWhileBusy::SignalKeysWhileBusy() noexcept {
    if (!terminal.rawWanted.load() || terminal.signalKeys.exchange(true)) return;
    on_ = true;
    SetTerminal(terminal.rawWithSignals);
}

SignalKeysWhileBusy::~SignalKeysWhileBusy() {
    if (!on_) return;
    terminal.signalKeys.store(false);
    if (terminal.rawWanted.load()) SetTerminal(terminal.raw);
}

// --- the terminal display's screen mode --------------------------------------

void MarkTerminalScreenEntered(int fd) noexcept {
    terminal.screenResumed.store(false);
    terminal.screenOn.store(true);
    terminal.screenFd.store(fd);
}

void MarkTerminalScreenLeft() noexcept {
    terminal.screenFd.store(-1);
    terminal.screenOn.store(false);
}

bool TakeTerminalScreenResumed() noexcept { return terminal.screenResumed.exchange(false); }

// --- every way out -----------------------------------------------------------

void RestoreTerminal() noexcept { Restore(true); }

void ResumeTerminal() noexcept { Reenter(); }

}  // namespace kivo
