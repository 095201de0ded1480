// The drawing work of one frame, piece by piece: clearing the frame, the
// ticker of the longest pattern, and nine balls with their icons.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/idle_platform.hpp"
#include "sim/program.hpp"
#include "gfx/frame_buffer.hpp"
#include "gfx/glyph_font.hpp"
#include "sim/ticker.hpp"
#include "gfx/scene.hpp"

namespace {

struct Stage {
    kivo::bench::IdlePlatform platform;
    kivo::Program program{platform};
    Stage() {
        kivo::bench::LoadFont(program);
        program.frameBuffer = std::make_unique<kivo::FrameBuffer>();
    }
};

void BM_ClearFrame(benchmark::State& state) {
    Stage stage;
    for (auto _ : state) {
        kivo::ClearFrame(*stage.program.frameBuffer);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
}
BENCHMARK(BM_ClearFrame);

// A pattern of 126 characters with modifiers between its throws; the beat
// moves on every call so the strip scrolls through the whole pattern.
void BM_Ticker126(benchmark::State& state) {
    Stage stage;
    std::string pattern;
    while (pattern.size() < 126) pattern += "5!3S1+7MO.9T";
    pattern.resize(126);
    stage.program.pattern = pattern;
    stage.program.sim.len = 126;
    int pos = 1;
    for (auto _ : state) {
        stage.program.sim.pos = pos;
        kivo::DrawText(*stage.program.frameBuffer, *stage.program.glyphFont, 0, 0, stage.program.pattern, 1,
                       stage.program.sim.pos, stage.program.sim.len);
        benchmark::ClobberMemory();
        pos = pos % 126 + 1;
    }
}
BENCHMARK(BM_Ticker126);

void BM_NineBalls(benchmark::State& state) {
    Stage stage;
    kivo::SimState& sim = stage.program.sim;
    sim.vScale = 5.3 * 5.3 * 3 / 200;
    sim.xScale = 1.0;
    sim.ballCount = 9;
    sim.dotsMode = static_cast<std::uint8_t>(state.range(0));
    for (int i = 1; i <= 9; ++i) {
        stage.program.balls[i].x = -13.0 + 3.0 * i;
        stage.program.balls[i].y = -4.0 * i;
    }
    for (auto _ : state) {
        for (int i = 1; i <= 9; ++i)
            kivo::DrawBall(*stage.program.frameBuffer, kivo::BallLookOf(sim), i, stage.program.balls[i].x,
                           stage.program.balls[i].y);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NineBalls)->ArgName("dots")->Arg(0)->Arg(1);

}  // namespace
