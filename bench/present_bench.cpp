// Present's picture work in the window: the full redraw of a frame through the
// palette into a 1280 x 960 window, and the usual frame, which finds the bands
// that changed since the last picture and draws only those.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/idle_platform.hpp"
#include "bench/proposed_pattern.hpp"
#include "gfx/palette.hpp"
#include "platform/helpers.hpp"
#include "hosts/sdl/window_scaling.hpp"
#include "tests/support/argb_palette.hpp"
#include "sim/frame_loop.hpp"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 960;

// Keeps the presented pictures of a real animation.
class KeepingPlatform : public kivo::bench::IdlePlatform {
public:
    // push_back stores a copy of the whole frame, so each picture stays as it was presented when
    // the program draws the next one into its buffer.
    void Present(const kivo::FrameBuffer& frame) override { pictures.push_back(frame); }
    std::vector<kivo::FrameBuffer> pictures;
};

// The frames argument counts calls of RunFrame, not pictures. PrepareAsProposed sets
// presentDivisor to 2, so expect fewer pictures than frames. The font and the pattern must be in
// place before StartAnimation.
std::vector<kivo::FrameBuffer> Pictures(const std::string& pattern, int frames) {
    KeepingPlatform platform;
    kivo::Program program(platform);
    kivo::bench::LoadFont(program);
    kivo::bench::PrepareAsProposed(program, pattern);
    kivo::StartAnimation(program);
    for (int i = 0; i < frames; ++i) kivo::RunFrame(program);
    return platform.pictures;
}

std::array<std::uint32_t, 256> Colours() { return kivo::PaletteToArgb(kivo::VgaPalette); }

void FullRedraw(benchmark::State& state) {
    const std::vector<kivo::FrameBuffer> pictures = Pictures("531", 800);
    const kivo::ScaleMap map = kivo::MakeScaleMap(kWidth, kHeight);
    const auto colours = Colours();
    // The cast makes the product a size_t: 1280 * 960 gives 1,228,800 pixels of four bytes each.
    std::vector<std::uint32_t> window(static_cast<std::size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        // The last picture is used because the animation has run longest by then. The rectangle
        // covers the whole source picture, so no band search takes part in this figure.
        kivo::ScaleFrame(pictures.back(), kivo::PixelRect{0, 0, kivo::kScreenWidth, kivo::kScreenHeight}, map,
                         colours, window.data(), kWidth);
        // Makes the compiler assume that the window's memory is read here, so the pixel writes
        // can't be dropped.
        benchmark::ClobberMemory();
    }
}

// Recording, scale map and colours are made before the timed loop, so the time covers the search
// for bands and their drawing.
void ChangedBands(benchmark::State& state, const std::string& pattern) {
    const std::vector<kivo::FrameBuffer> pictures = Pictures(pattern, 2000);
    const kivo::ScaleMap map = kivo::MakeScaleMap(kWidth, kHeight);
    const auto colours = Colours();
    std::vector<std::uint32_t> window(static_cast<std::size_t>(kWidth) * kHeight);
    std::vector<kivo::PixelRect> bands;
    // Starts at 1 because each step compares picture i with picture i - 1.
    std::size_t i = 1;
    for (auto _ : state) {
        kivo::FindChangedRects(pictures[i - 1], pictures[i], bands);
        for (const kivo::PixelRect& band : bands) kivo::ScaleFrame(pictures[i], band, map, colours, window.data(), kWidth);
        benchmark::ClobberMemory();
        // Goes back to 1, not 0, as picture 0 has no predecessor: with three pictures i runs 1, 2,
        // 1, 2. The jump from the last picture to the first is thus never timed.
        if (++i == pictures.size()) i = 1;
    }
}

// What the window does with each presented picture: the bands from the
// frame's damage, the changed rows copied and scaled. The pictures keep their
// damage, which counts from the picture before; the wrap back to the first
// picture is compared whole.
void PictureUpdate(benchmark::State& state, const std::string& pattern) {
    const std::vector<kivo::FrameBuffer> pictures = Pictures(pattern, 2000);
    const kivo::ScaleMap map = kivo::MakeScaleMap(kWidth, kHeight);
    const auto colours = Colours();
    std::vector<std::uint32_t> window(static_cast<std::size_t>(kWidth) * kHeight);
    std::vector<kivo::PixelRect> updates;
    kivo::WindowPicture picture;
    picture.Take(pictures.front());
    std::size_t i = 1;
    for (auto _ : state) {
        picture.Update(pictures[i], map, colours, window.data(), kWidth, updates);
        benchmark::ClobberMemory();
        if (++i == pictures.size()) i = 0;
    }
}

BENCHMARK(FullRedraw)->Name("WindowPresent/full_redraw_1280x960");
BENCHMARK_CAPTURE(PictureUpdate, pattern_531, std::string("531"))->Name("WindowPresent/picture_update_531");
BENCHMARK_CAPTURE(ChangedBands, pattern_531, std::string("531"))->Name("WindowPresent/changed_bands_531");
BENCHMARK_CAPTURE(ChangedBands, pattern_9, std::string("9"))->Name("WindowPresent/changed_bands_9");

}  // namespace
