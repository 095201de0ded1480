#include "hosts/posix/exit_handlers.hpp"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "hosts/posix/write_all.hpp"

namespace kivo {

namespace {

// Signals whose default action ends the process: the list runs, then the
// process dies of them. The real-time signals end it too (SIGRTMIN is no
// constant: they are installed by number).
constexpr std::array kEndingSignals = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGALRM,  SIGUSR1, SIGUSR2,
                                       SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,   SIGSTKFLT};
// Faults: the list runs, then the action they had before (the default, or a
// sanitizer's report) gets them.
constexpr std::array kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

constexpr std::size_t kMostHandlers = 16;
std::array<std::atomic<ExitHandler>, kMostHandlers> handlers{};
std::atomic<std::size_t> handlerCount{0};  // slots in use, gaps included
std::atomic<int> interruptStatus{-1};

static_assert(std::atomic<ExitHandler>::is_always_lock_free && std::atomic<std::size_t>::is_always_lock_free,
              "the list is read in signal handlers");

struct sigaction previousActions[NSIG];
bool installed[NSIG];

// How long a write on the way out may wait for a full output, each time.
constexpr int kEndStallMs = 200;

bool IsFault(int sig) noexcept {
    for (const int fault : kFaultSignals)
        if (fault == sig) return true;
    return false;
}

sigset_t EndingSignalSet() noexcept {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kEndingSignals) sigaddset(&set, sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
    return set;
}

void RunList(const ExitCause& cause) noexcept {
    const std::size_t count = handlerCount.load();
    for (std::size_t i = 0; i < count && i < kMostHandlers; ++i) {
        if (const ExitHandler handler = handlers[i].load()) handler(cause);
    }
}

void UnblockSignal(int sig) noexcept {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void DieOf(int sig) noexcept {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(sig, &standard, nullptr);
    UnblockSignal(sig);
    raise(sig);
    _exit(128 + sig);
}

void OnEndingSignal(int sig, siginfo_t* info, void*) {
    const int savedErrno = errno;
    const bool fault = IsFault(sig);
    const bool crash = fault && info != nullptr && info->si_code > 0;
    RunList(ExitCause{sig, crash});
    // A fault of this process comes back when the instruction runs again, and
    // then meets the action it had before (a sanitizer's report). A fault
    // signal that was sent (kill, abort) is no fault here: the process dies
    // of it, as of any other.
    if (crash) {
        sigaction(sig, &previousActions[sig], nullptr);
        const struct sigaction& before = previousActions[sig];
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) DieOf(sig);
        errno = savedErrno;
        return;
    }
    const int status = interruptStatus.load();
    if (sig == SIGINT && status >= 0) _exit(status);
    DieOf(sig);
}

void Install(int sig, bool keepIgnored) noexcept {
    struct sigaction previous {};
    if (sigaction(sig, nullptr, &previous) != 0) return;
    if (keepIgnored && !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_sigaction = OnEndingSignal;
    // no second ending signal breaks into the list while it runs
    action.sa_mask = EndingSignalSet();
    for (const int fault : kFaultSignals) sigaddset(&action.sa_mask, fault);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    if (sigaction(sig, &action, &previousActions[sig]) == 0) installed[sig] = true;
}

void InstallAll() noexcept {
    for (const int sig : kEndingSignals) Install(sig, true);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Install(sig, true);
    for (const int sig : kFaultSignals) Install(sig, false);
}

void UninstallAll() noexcept {
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!installed[sig]) continue;
        sigaction(sig, &previousActions[sig], nullptr);
        installed[sig] = false;
    }
}

// An exit() that skips the destructors: a library that gives up.
void RunListAtExit() {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    RunList(ExitCause{});
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// The list changes with every signal kept away from this thread.
class AllSignalsHeld {
public:
    AllSignalsHeld() noexcept {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &saved_);
    }
    ~AllSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t saved_;
};

}  // namespace

bool AddExitHandler(ExitHandler handler) noexcept {
    if (handler == nullptr) return false;
    const AllSignalsHeld held;
    static const bool atExitSet = std::atexit(RunListAtExit) == 0;
    (void)atExitSet;
    std::size_t count = handlerCount.load();
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        const ExitHandler there = handlers[i].load();
        if (there == handler) return true;
        any = any || there != nullptr;
    }
    if (count == kMostHandlers) {
        // close the gaps, keeping the order
        std::size_t kept = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (const ExitHandler there = handlers[i].load()) handlers[kept++].store(there);
        for (std::size_t i = kept; i < count; ++i) handlers[i].store(nullptr);
        count = kept;
        handlerCount.store(count);
        if (count == kMostHandlers) return false;
    }
    handlers[count].store(handler);
    handlerCount.store(count + 1);
    if (!any) InstallAll();
    return true;
}

void RemoveExitHandler(ExitHandler handler) noexcept {
    const AllSignalsHeld held;
    const std::size_t count = handlerCount.load();
    bool any = false;
    bool found = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (handlers[i].load() == handler) {
            handlers[i].store(nullptr);
            found = true;
        }
        any = any || handlers[i].load() != nullptr;
    }
    if (found && !any) {
        handlerCount.store(0);
        UninstallAll();
    }
}

void EndInterruptWith(int status) noexcept { interruptStatus.store(status); }

void EndAfterFatalLoss(std::string_view line, int status) noexcept {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    RunList(ExitCause{});
    WriteAll(2, line, kEndStallMs);
    WriteAll(2, "\n", kEndStallMs);
    _exit(status);
}

EndingSignalsHeld::EndingSignalsHeld() noexcept {
    const sigset_t set = EndingSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

void BlockEndingSignals() noexcept {
    const sigset_t set = EndingSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void LetEndingSignalsIn() noexcept {
    const sigset_t set = EndingSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace kivo
