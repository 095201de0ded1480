/*
 * Offers no tone output: every call gives a null pointer.
 */
#include "platform/sdl_audio.hpp"

namespace kivo {

std::unique_ptr<ToneOutput> OpenSdlAudio() { return nullptr; }

}  // namespace kivo
