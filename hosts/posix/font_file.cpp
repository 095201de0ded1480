/*
 * Loads up to a given number of bytes of a regular file into the caller's buffer, checking the
 * type on the opened descriptor, so the check and the reads concern the same file.
 */
#include "hosts/posix/font_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kivo {

FontReadResult ReadFontFile(const char* name, std::uint8_t* dest, std::size_t size) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return FontReadResult{FontReadStatus::NotFound, 0, std::strerror(errno)};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FontReadResult{FontReadStatus::NotFound, 0, "it is no regular file"};
    }
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, dest + got, size - got);
        // The file ended before `size` bytes: still Ok, with `got` telling how many arrived.
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // close may change errno, so the read's error is kept first.
            const int err = errno;
            ::close(fd);
            return FontReadResult{FontReadStatus::ReadError, got, std::strerror(err)};
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return FontReadResult{FontReadStatus::Ok, got, {}};
}

}  // namespace kivo
