// The one loop that writes bytes to the terminal (or whatever the output is),
// for the console's text, the display's pictures and the restore path alike.
#pragma once

#include <string_view>

namespace kivo {

// Writes all of `bytes` to fd, through interrupted and partial writes. Output
// that someone made non-blocking is waited for, up to `stallMs` each time it
// is full. False when the output is gone or stays full: nothing more can be
// shown there. Safe in a signal handler (only write and poll).
bool WriteToTerminal(int fd, std::string_view bytes, int stallMs) noexcept;

}  // namespace kivo
