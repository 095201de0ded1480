/*
 * Pushes a whole byte string out through write(), falling back on poll() when a non-blocking
 * descriptor is full.
 */
#include "hosts/terminal/terminal_write.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kivo {

bool WriteToTerminal(int fd, std::string_view bytes, int stallMs) noexcept {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n > 0) {
            data += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A full output is retried only once poll reports room; a timeout, or an error or
            // hang-up without POLLOUT, ends in false, possibly with part of the bytes already
            // written.
            pollfd room{fd, POLLOUT, 0};
            int got = 0;
            do {
                got = ::poll(&room, 1, stallMs);
            } while (got < 0 && errno == EINTR);
            if (got > 0 && (room.revents & POLLOUT)) continue;
        }
        // the terminal or the reader is gone
        return false;
    }
    return true;
}

}  // namespace kivo
