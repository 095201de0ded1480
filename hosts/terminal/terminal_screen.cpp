/*
 * Two flags and a descriptor, all lock-free atomics, carry the screen mode between normal code and
 * signal handlers. The descriptor says whether a display is entered at all; screenOn says whether
 * its mode is in effect right now. Leaving clears only screenOn, so a later resume still knows
 * which terminal to write to.
 */
#include "hosts/terminal/terminal_screen.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace kivo {

namespace {

std::atomic<int> screenFd{-1};        // the terminal while the display is entered
std::atomic<bool> screenOn{false};    // the enter bytes are in effect there
std::atomic<bool> screenResumed{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the restore path runs in signal handlers");

void WriteAll(int fd, std::string_view bytes) noexcept {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    int stalls = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n > 0) {
            data += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        // An interrupted write is retried without counting as a stall; stalls add up over the
        // whole call and progress does not reset them.
        if (n < 0 && errno == EINTR) continue;
        // a gone or full terminal: give up rather than hang on the way out
        if (++stalls > 100) return;
    }
}

}  // namespace

void MarkTerminalScreenEntered(int fd) noexcept {
    screenResumed.store(false);
    // The descriptor is stored last: a handler that sees it also finds screenOn set.
    screenOn.store(true);
    screenFd.store(fd);
}

void MarkTerminalScreenLeft() noexcept {
    screenFd.store(-1);
    screenOn.store(false);
}

void LeaveTerminalScreen() noexcept {
    const int fd = screenFd.load();
    if (fd < 0) return;
    const int savedErrno = errno;
    // The exchange lets just one of several leave calls write the bytes. errno is put back because
    // a handler may have interrupted code about to read it.
    if (screenOn.exchange(false)) WriteAll(fd, kTerminalScreenLeave);
    errno = savedErrno;
}

void ResumeTerminalScreen() noexcept {
    const int fd = screenFd.load();
    if (fd < 0) return;
    const int savedErrno = errno;
    if (!screenOn.exchange(true)) {
        WriteAll(fd, kTerminalScreenEnter);
        screenResumed.store(true);
    }
    errno = savedErrno;
}

bool TakeTerminalScreenResumed() noexcept { return screenResumed.exchange(false); }

}  // namespace kivo
