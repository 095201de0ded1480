// The cost of one whole animation frame (beat, ticker, clear, lines, balls,
// key poll) on a host that does nothing, for a few patterns, and with the
// hands and the juggler.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/idle_platform.hpp"
#include "bench/proposed_pattern.hpp"
#include "sim/program.hpp"
#include "platform/helpers.hpp"
#include "sim/frame_loop.hpp"

namespace {

void WholeFrame(benchmark::State& state, const std::string& pattern, kivo::FigureChoice figure = {}) {
    kivo::bench::IdlePlatform platform;
    kivo::Program program(platform);
    kivo::bench::LoadFont(program);
    kivo::bench::PrepareAsProposed(program, pattern);
    program.hands.choice = figure;
    kivo::StartAnimation(program);
    // get the balls into the air before measuring
    for (int i = 0; i < 2000; ++i) kivo::RunFrame(program);
    for (auto _ : state) {
        kivo::RunFrame(program);
        benchmark::DoNotOptimize(program.frameBuffer->pixels.data());
    }
    state.SetLabel(pattern + ", " + std::to_string(program.sim.ballCount) + " balls" +
                   (figure.juggler ? ", the juggler" : figure.hands ? ", the hands" : ""));
}

BENCHMARK_CAPTURE(WholeFrame, pattern_3, std::string("3"));
BENCHMARK_CAPTURE(WholeFrame, pattern_531, std::string("531"));
BENCHMARK_CAPTURE(WholeFrame, pattern_9, std::string("9"));
BENCHMARK_CAPTURE(WholeFrame, pattern_531_hands, std::string("531"), kivo::FigureChoice{true, false});
BENCHMARK_CAPTURE(WholeFrame, pattern_531_juggler, std::string("531"), kivo::FigureChoice{true, true});

}  // namespace
