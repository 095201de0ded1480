// The one loop that writes bytes to a descriptor: the console's text, the
// terminal display's pictures, the restore path, standard error and the
// files that replace others.
#pragma once

#include <string_view>

namespace kivo {

// How long a write waits, each time, for an output that someone made
// non-blocking and that is full.
inline constexpr int kWriteStallMs = 1000;

// Writes all of `bytes` to fd, through interrupted and partial writes; output
// that is non-blocking and full is waited for up to `stallMs` each time. False
// when the output is gone or stays full: nothing more can be written there.
// Safe in a signal handler (only write and poll; errno is kept).
bool WriteAll(int fd, std::string_view bytes, int stallMs = kWriteStallMs) noexcept;

}  // namespace kivo
