/*
 * Turns queued tones into samples along one running sample count, position_. Add moves each start
 * past the end of the tone before it, so the ring stays in time order without overlaps and Render
 * need only look at its head. Render drops ended tones and asks Sample for the rest, counted from
 * the tone's own start.
 */
#include "hosts/common/tone_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivo {

ToneRenderer::ToneRenderer(int sampleRate)
    : rate_(sampleRate), ramp_(std::max(1, static_cast<int>(std::lround(sampleRate * 0.001)))) {}

bool ToneRenderer::Idle() const { return count_ == 0; }

void ToneRenderer::Add(std::uint16_t hz, long long length, long long start) {
    if (length <= 0 || hz == 0 || count_ == kQueueSize) return;
    // With position_ at 100 and lastEnd_ at 150, a start of 120 becomes 150.
    start = std::max({start, lastEnd_, position_});
    queue_[(head_ + count_) % kQueueSize] = Tone{static_cast<double>(hz) / rate_, length, start};
    ++count_;
    lastEnd_ = start + length;
}

namespace {

// The correction that rounds off a step of the square wave over the sample
// before and after it, so the tone keeps no harsh aliasing.
double StepCorrection(double t, double dt) {
    if (t < dt) {
        const double x = t / dt;
        return x + x - x * x - 1.0;
    }
    if (t > 1.0 - dt) {
        const double x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

}  // namespace

float ToneRenderer::Sample(const Tone& tone, long long index) const {
    const double cycles = static_cast<double>(index) * tone.step;
    const double t = cycles - std::floor(cycles);
    double value = t < 0.5 ? 1.0 : -1.0;
    if (tone.step < 0.5) {
        // The falling step comes half a cycle after the rising one, so its phase is shifted by 0.5
        // and its correction subtracted.
        double half = t + 0.5;
        half -= std::floor(half);
        value += StepCorrection(t, tone.step) - StepCorrection(half, tone.step);
    }
    // a soft start and end, so neither leaves a click
    const long long ramp = std::min<long long>(ramp_, tone.length / 2);
    double envelope = 1.0;
    const long long fromEnd = tone.length - 1 - index;
    const long long edge = std::min(index, fromEnd);
    // For a tone of one sample ramp is 0, so this test fails and nothing is divided by zero.
    if (edge < ramp) envelope = 0.5 - 0.5 * std::cos(std::numbers::pi * (static_cast<double>(edge) + 0.5) / ramp);
    return static_cast<float>(value * envelope * kLevel);
}

void ToneRenderer::Render(float* out, int count) {
    for (int i = 0; i < count; ++i) {
        const long long at = position_ + i;
        float value = 0.0f;
        while (count_ > 0 && queue_[head_].start + queue_[head_].length <= at) {
            head_ = (head_ + 1) % kQueueSize;
            --count_;
        }
        if (count_ > 0 && queue_[head_].start <= at) value = Sample(queue_[head_], at - queue_[head_].start);
        out[i] = value;
    }
    position_ += count;
    // Drops a tone whose last sample was just written, so Idle turns true now and not at the next
    // Render.
    while (count_ > 0 && queue_[head_].start + queue_[head_].length <= position_) {
        head_ = (head_ + 1) % kQueueSize;
        --count_;
    }
}

}  // namespace kivo
