#include "hosts/posix/standard_error.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string_view>

#include "hosts/posix/exit_handlers.hpp"
#include "hosts/posix/write_all.hpp"

namespace kivo {

namespace {

std::atomic<int> savedFd{-1};    // standard error as it was
std::atomic<int> keptFd{-1};     // what stands in for it meanwhile

static_assert(std::atomic<int>::is_always_lock_free, "read on the way out, in signal handlers");

// Puts standard error back; with `replay`, what was written meanwhile follows.
void GiveBack(bool replay) noexcept {
    const int saved = savedFd.exchange(-1);
    if (saved < 0) return;
    const int kept = keptFd.exchange(-1);
    const int savedErrno = errno;
    ::dup2(saved, 2);
    if (replay && kept >= 0) {
        char bytes[512];
        off_t at = 0;
        for (;;) {
            const ssize_t n = ::pread(kept, bytes, sizeof bytes, at);
            if (n <= 0) break;
            at += n;
            if (!WriteAll(2, std::string_view(bytes, static_cast<std::size_t>(n)))) break;
        }
    }
    ::close(saved);
    if (kept >= 0) ::close(kept);
    errno = savedErrno;
}

// Every way out while it is lent: what was kept is shown.
void GiveBackOnExit(const ExitCause&) noexcept { GiveBack(true); }

}  // namespace

LentStandardError::LentStandardError() noexcept {
    if (savedFd.load() >= 0) return;  // lent already
    const int kept = ::memfd_create("kivo-standard-error", MFD_CLOEXEC);
    if (kept < 0) return;
    // above the standard descriptors, so that none of them is ever taken
    const int keptHigh = ::fcntl(kept, F_DUPFD_CLOEXEC, 3);
    ::close(kept);
    const int saved = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (keptHigh < 0 || saved < 0) {
        if (keptHigh >= 0) ::close(keptHigh);
        if (saved >= 0) ::close(saved);
        return;
    }
    keptFd.store(keptHigh);
    savedFd.store(saved);
    AddExitHandler(GiveBackOnExit);
    ::dup2(keptHigh, 2);
}

LentStandardError::~LentStandardError() {
    GiveBack(false);
    RemoveExitHandler(GiveBackOnExit);
}

void GiveBackStandardError() noexcept { GiveBack(true); }

}  // namespace kivo
