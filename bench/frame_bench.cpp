// The cost of one whole animation frame (beat, ticker, clear, lines, balls,
// key poll) on a host that does nothing, for a few patterns.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "frontend/program.hpp"
#include "pattern/analysis.hpp"
#include "platform/helpers.hpp"
#include "sim/frame_loop.hpp"

namespace {

class QuietPlatform : public kivo::Platform {
public:
    void ClearScreen() override {}
    void WriteText(std::string_view) override {}
    void WriteLineEnd() override {}
    std::optional<kivo::Cp437Text> ReadLine() override { return std::nullopt; }
    std::optional<std::uint8_t> GetKey() override { return std::nullopt; }
    bool KeyWaiting() override { return false; }
    void StartTone(std::uint16_t) override {}
    void StopTone() override {}
    void PauseMs(std::uint16_t) override {}
    void EnterGraphicsMode() override {}
    void LeaveGraphicsMode() override {}
    void WaitRetrace() override {}
    void Present(const kivo::FrameBuffer& frame) override { benchmark::DoNotOptimize(frame.pixels[0]); }
    bool CanObtainBlock(std::size_t) override { return true; }
    kivo::FontReadResult ReadFile(const char*, std::uint8_t*, std::size_t) override { return {}; }
    void ReportError(std::string_view) override {}
};

void LoadFont(kivo::Program& program) {
    program.glyphFont = std::make_unique<kivo::GlyphFont>();
    std::ifstream in(std::string(KIVO_SOURCE_DIR) + "/data/font.dat", std::ios::binary);
    in.read(reinterpret_cast<char*>(program.glyphFont->data()), kivo::kGlyphFontBytes);
}

// The pattern as the dialogs would leave it with Enter at both prompts.
void Prepare(kivo::Program& program, const std::string& pattern) {
    program.pattern = pattern;
    const kivo::ScanResult scan = kivo::ScanPattern(pattern);
    const kivo::PatternSummary& s = scan.summary;
    program.sim.presentDivisor = 2;
    program.sim.dotsMode = 0;
    program.sim.ballCount = static_cast<std::uint8_t>(kivo::RoundHalfAway(static_cast<double>(s.throwSum) / s.throwCount));
    const kivo::HandSplit split = kivo::SplitBalls(program.sim.ballCount, s.leftThrows, s.rightThrows);
    program.sim.leftBalls = split.leftBalls;
    program.sim.rightBalls = split.rightBalls;
    program.sim.vScale = kivo::ComputeVScale(s.maxHeight);
    program.sim.lastKey = 13;
}

void WholeFrame(benchmark::State& state, const std::string& pattern) {
    QuietPlatform platform;
    kivo::Program program(platform);
    LoadFont(program);
    Prepare(program, pattern);
    kivo::StartAnimation(program);
    // get the balls into the air before measuring
    for (int i = 0; i < 2000; ++i) kivo::RunFrame(program);
    for (auto _ : state) {
        kivo::RunFrame(program);
        benchmark::DoNotOptimize(program.frameBuffer->pixels.data());
    }
    state.SetLabel(pattern + ", " + std::to_string(program.sim.ballCount) + " balls");
}

BENCHMARK_CAPTURE(WholeFrame, pattern_3, std::string("3"));
BENCHMARK_CAPTURE(WholeFrame, pattern_531, std::string("531"));
BENCHMARK_CAPTURE(WholeFrame, pattern_9, std::string("9"));

}  // namespace
