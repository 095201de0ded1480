// The throw tone through SDL2 audio.
#pragma once

#include <cstdint>
#include <memory>

#include "hosts/common/tone_output.hpp"

namespace kivo {

// Opens the audio device; nullptr (silence) when there is none.
std::unique_ptr<ToneOutput> OpenSdlAudio();

}  // namespace kivo
