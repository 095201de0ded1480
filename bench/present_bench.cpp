// Present's palette conversion for the window: one frame of palette indices
// into the 32-bit pixels of the window's picture.
#include <benchmark/benchmark.h>

#include <vector>

#include "gfx/frame_buffer.hpp"
#include "gfx/palette.hpp"
#include "platform/sdl_window.hpp"

namespace {

void PresentConversion(benchmark::State& state) {
    kivo::FrameBuffer frame;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = static_cast<std::uint8_t>(i * 31 / 7);
    const auto argb = kivo::PaletteToArgb(kivo::VgaPalette);
    std::vector<std::uint32_t> dest(static_cast<std::size_t>(kivo::kScreenWidth) * kivo::kScreenHeight);
    for (auto _ : state) {
        kivo::ConvertFrame(frame, argb, dest.data(), kivo::kScreenWidth);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
}

BENCHMARK(PresentConversion);

}  // namespace
