/*
 * Packs the descriptors in use into the front of one array for a single ppoll, and a parallel
 * array of pointers carries each answer back to its own flag.
 */
#include "hosts/posix/waiter.hpp"

#include <poll.h>

namespace kivo {

ReadySources WaitForSources(const WaitSources& sources, WaitDeadline deadline) {
    pollfd waits[3];
    bool* flags[3];
    ReadySources ready;
    nfds_t count = 0;
    const auto add = [&](int fd, bool& flag) {
        if (fd < 0) return;
        waits[count] = pollfd{fd, POLLIN, 0};
        flags[count] = &flag;
        ++count;
    };
    add(sources.input, ready.input);
    add(sources.wake, ready.wake);
    add(sources.display, ready.display);
    if (count == 0 && !deadline) return ready;

    // Time left is never passed as negative, which ppoll would refuse; 2.5 s left gives tv_sec 2
    // and tv_nsec 500000000.
    timespec timeout{};
    if (deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - std::chrono::steady_clock::now());
        if (left.count() > 0) {
            timeout.tv_sec = static_cast<time_t>(left.count() / 1000000000LL);
            timeout.tv_nsec = static_cast<long>(left.count() % 1000000000LL);
        }
    }
    const int got = ::ppoll(waits, count, deadline ? &timeout : nullptr, nullptr);
    // a signal ended the wait: what its handler wrote to the self-pipe is read now
    if (got < 0) ready.wake = sources.wake >= 0;
    if (got <= 0) return ready;
    for (nfds_t i = 0; i < count; ++i) {
        // Tests every bit, as POLLHUP, POLLERR and POLLNVAL arrive without being asked for.
        if (waits[i].revents != 0) *flags[i] = true;
    }
    return ready;
}

}  // namespace kivo
