// What the composed host needs from a tone output (the throw tones).
#pragma once

#include <cstdint>

namespace kivo {

class ToneOutput {
public:
    virtual ~ToneOutput() = default;
    // Sounds a square wave of hz for exactly `seconds`.
    virtual void Play(std::uint16_t hz, double seconds) = 0;
};

}  // namespace kivo
