// The throw tone's samples: a band-limited square wave with soft edges,
// rendered sample by sample from a queue of tones. No device here; the window
// host's audio and the web page's audio both feed their output from it.
#pragma once

#include <cstdint>

namespace kivo {

// Tones are played one after the other, each from its first sample,
// at the sample position it asks for or, when the one before is still
// sounding, right after it.
class ToneRenderer {
public:
    // Peak level of a tone, of full scale: loud enough to hear, never harsh.
    static constexpr float kLevel = 0.2f;

    explicit ToneRenderer(int sampleRate);

    // Queues a square wave of `hz` lasting `length` samples, to start at the
    // absolute sample position `start` (or as soon after it as the tones
    // before it allow).
    void Add(std::uint16_t hz, long long length, long long start);
    // Writes the next `count` samples; silence where no tone sounds.
    void Render(float* out, int count);
    // The absolute position of the next sample Render writes.
    long long Position() const { return position_; }
    bool Idle() const;

private:
    struct Tone {
        double step;  // cycles per sample
        long long length;
        long long start;
    };
    static constexpr int kQueueSize = 64;

    float Sample(const Tone& tone, long long index) const;

    int rate_;
    int ramp_;  // samples of the fade in and out of every tone
    Tone queue_[kQueueSize]{};
    int head_ = 0;
    int count_ = 0;
    long long lastEnd_ = 0;
    long long position_ = 0;
};

}  // namespace kivo
