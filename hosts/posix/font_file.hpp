// Reading the font file, for every host that reads one from the file system:
// never blocks and never hangs. The file is opened without waiting (a FIFO
// with no writer, a device that waits for its carrier), and only a regular
// file is read; a FIFO, a device, a socket or a folder is no font file and is
// taken as not found.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.hpp"

namespace kivo {

// Reads up to `size` bytes from the start of the named file into `dest`.
// NotFound (with the system's words, or "it is no regular file") when it
// cannot be opened or is no regular file; ReadError with the system's words
// when reading it fails.
FontReadResult ReadFontFile(const char* name, std::uint8_t* dest, std::size_t size);

}  // namespace kivo
