/*
 * Writes and flushes a text to a stdio stream, and turns the outcome into an exit code.
 */
#include "hosts/posix/answer_output.hpp"

#include <cerrno>
#include <cstring>

namespace kivo {

bool PrintAll(std::FILE* to, std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), to) == text.size();
    return std::fflush(to) == 0 && written && !std::ferror(to);
}

int PrintAnswer(std::string_view program, std::string_view text, int code, int failed) {
    // Cleared first, so that a failure that sets no errno is reported as "write error".
    errno = 0;
    if (PrintAll(stdout, text)) return code;
    const int error = errno;
    PrintAll(stderr, std::string(program) + ": standard output: " + (error ? std::strerror(error) : "write error") + "\n");
    return failed;
}

}  // namespace kivo
