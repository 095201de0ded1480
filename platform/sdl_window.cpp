#include "platform/sdl_window.hpp"

namespace kivo {

std::unique_ptr<Display> OpenSdlWindow() { return nullptr; }

}  // namespace kivo
