// The graphics mode in an SDL2 window titled "KIVO v1.0".
#pragma once

#include <memory>

#include "platform/display.hpp"

namespace kivo {

// Opens the window (hidden) when SDL can reach a real display; nullptr otherwise.
std::unique_ptr<Display> OpenSdlWindow();

}  // namespace kivo
