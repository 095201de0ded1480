// The one way out: in a child process, the list runs in the order it was
// filled, with the cause, on every ending signal, on a fault, on exit() and on
// a fatal loss; then the process ends as it would have without the list.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "hosts/posix/exit_handlers.hpp"

namespace kivo {
namespace {

int marks = -1;  // the writing end of the pipe that the handlers report into

// Each handler writes its letter, the signal's number and whether it was a crash.
void Report(char who, const ExitCause& cause) noexcept {
    const char line[] = {who, static_cast<char>('@' + cause.signal), cause.crash ? 'c' : '-'};
    [[maybe_unused]] const ssize_t n = ::write(marks, line, sizeof line);
}
void First(const ExitCause& cause) noexcept { Report('A', cause); }
void Second(const ExitCause& cause) noexcept { Report('B', cause); }
void Removed(const ExitCause& cause) noexcept { Report('R', cause); }

struct Ending {
    int status = 0;
    std::string said;  // what the handlers reported
    std::string err;   // standard error
};

// Runs `body` in a child with First, Removed (taken off again) and Second on the list.
Ending InChild(const std::function<void()>& body, bool listed = true) {
    int pipeFds[2];
    int errFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    EXPECT_EQ(::pipe(errFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        ::close(errFds[0]);
        ::dup2(errFds[1], 2);
        marks = pipeFds[1];
        if (listed) {
            AddExitHandler(First);
            AddExitHandler(Removed);
            AddExitHandler(Second);
            AddExitHandler(First);  // once is enough
            RemoveExitHandler(Removed);
        }
        body();
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    ::close(errFds[1]);
    Ending ending;
    ::waitpid(child, &ending.status, 0);
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) ending.said.append(buffer, n);
    for (ssize_t n; (n = ::read(errFds[0], buffer, sizeof buffer)) > 0;) ending.err.append(buffer, n);
    ::close(pipeFds[0]);
    ::close(errFds[0]);
    return ending;
}

std::string Said(int signal, bool crash = false) {
    const char tail[] = {static_cast<char>('@' + signal), crash ? 'c' : '-', '\0'};
    return std::string("A") + tail + "B" + tail;
}

TEST(ExitHandlers, EveryEndingSignalRunsTheListThenEndsAsWithoutIt) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGRTMIN + 1}) {
        SCOPED_TRACE(sig);
        const Ending ending = InChild([&] {
            ::raise(sig);
            for (;;) ::pause();
        });
        EXPECT_TRUE(WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == sig) << ending.status;
        EXPECT_EQ(ending.said, Said(sig));
    }
}

TEST(ExitHandlers, CtrlCCanEndWithAnExitStatus) {
    const Ending ending = InChild([] {
        EndInterruptWith(130);
        ::kill(::getpid(), SIGINT);
        for (;;) ::pause();
    });
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 130) << ending.status;
    EXPECT_EQ(ending.said, Said(SIGINT));
}

// A fault of the program is told from a fault signal sent to it; either way
// the process does not go on (a fault of its own may meet a sanitizer's report).
TEST(ExitHandlers, FaultsRunTheListAndStillEndTheProcess) {
    // sent: it dies of the signal, even where a sanitizer would report a fault
    Ending ending = InChild([] {
        ::raise(SIGSEGV);
        ::_exit(0);
    });
    EXPECT_TRUE(WIFSIGNALED(ending.status) && WTERMSIG(ending.status) == SIGSEGV) << ending.status;
    EXPECT_EQ(ending.said, Said(SIGSEGV));
    ending = InChild([] {
        // a page that may not be touched: a true fault, which no sanitizer takes first
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
        ::_exit(0);
    });
    EXPECT_FALSE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0) << ending.status;
    EXPECT_EQ(ending.said, Said(SIGSEGV, true));
}

TEST(ExitHandlers, AnExitAndAFatalLossRunTheListToo) {
    Ending ending = InChild([] { std::exit(3); });
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 3) << ending.status;
    EXPECT_EQ(ending.said, Said(0));
    ending = InChild([] { EndAfterFatalLoss("kivo: the display is gone", 4); });
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 4) << ending.status;
    EXPECT_EQ(ending.said, Said(0));
    EXPECT_EQ(ending.err, "kivo: the display is gone\n");
}

// A signal ignored at the start (nohup) stays ignored; with the list empty
// again, a signal gets back the action it had before.
TEST(ExitHandlers, IgnoredSignalsStayIgnoredAndEarlierActionsComeBack) {
    Ending ending = InChild(
        [] {
            ::signal(SIGHUP, SIG_IGN);
            AddExitHandler(First);
            ::raise(SIGHUP);
            ::_exit(7);
        },
        false);
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 7) << ending.status;
    EXPECT_EQ(ending.said, "");
    ending = InChild(
        [] {
            ::signal(SIGUSR2, [](int) { ::_exit(8); });
            AddExitHandler(First);
            AddExitHandler(Second);
            RemoveExitHandler(First);
            RemoveExitHandler(Second);
            ::raise(SIGUSR2);
            ::_exit(0);
        },
        false);
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 8) << ending.status;
    EXPECT_EQ(ending.said, "");
}

}  // namespace
}  // namespace kivo
