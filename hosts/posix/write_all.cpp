#include "hosts/posix/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kivo {

namespace {

bool Write(int fd, const char* data, std::size_t left, int stallMs) noexcept {
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n > 0) {
            data += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room{fd, POLLOUT, 0};
            int got = 0;
            do {
                got = ::poll(&room, 1, stallMs);
            } while (got < 0 && errno == EINTR);
            if (got > 0 && (room.revents & POLLOUT)) continue;
        }
        // the output or its reader is gone
        return false;
    }
    return true;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes, int stallMs) noexcept {
    const int savedErrno = errno;
    const bool written = Write(fd, bytes.data(), bytes.size(), stallMs);
    // a caller that reports the failure reads errno; a signal handler must not change it
    if (written) errno = savedErrno;
    return written;
}

}  // namespace kivo
