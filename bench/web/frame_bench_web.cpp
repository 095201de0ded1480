// The whole-frame benchmark of bench/frame_bench.cpp (beat, ticker, clear,
// lines, balls, key poll on a host that does nothing) as a program of its own,
// so that it runs in the browser as WebAssembly and natively alike. Built for
// the page with the page's options (-O3, bulk memory, exceptions, ASYNCIFY): the idle
// host's waits could suspend, as the page's do, so the core is instrumented as
// in the page. Prints one line a pattern: "frame PATTERN NS_PER_FRAME".
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "bench/proposed_pattern.hpp"
#include "platform/helpers.hpp"
#include "sim/frame_loop.hpp"
#include "sim/program.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// clang-format off
EM_ASYNC_JS(void, kivo_bench_sleep, (double ms), { await new Promise(resolve => setTimeout(resolve, ms)); });
// clang-format on
#else
static void kivo_bench_sleep(double) {}
#endif

namespace {

// Never true while timing; it keeps the waits able to suspend, as the page's.
volatile bool sleepForReal = false;

class IdlePlatform : public kivo::Platform {
public:
    void ClearScreen() override {}
    void WriteText(std::string_view) override {}
    void WriteLineEnd() override {}
    std::optional<kivo::Cp437Text> ReadLine() override { return std::nullopt; }
    std::optional<std::uint8_t> GetKey() override { return std::nullopt; }
    bool KeyWaiting() override { return false; }
    void StartTone(std::uint16_t) override {}
    void StopTone() override {}
    void PauseMs(std::uint16_t ms) override {
        if (sleepForReal) kivo_bench_sleep(ms);
    }
    void EnterGraphicsMode() override {}
    void LeaveGraphicsMode() override {}
    void WaitRetrace() override {
        if (sleepForReal) kivo_bench_sleep(1);
    }
    void Present(const kivo::FrameBuffer& frame) override { sink += frame.pixels[0]; }
    bool CanObtainBlock(std::size_t) override { return true; }
    kivo::FontReadResult ReadFile(const char*, std::uint8_t*, std::size_t) override { return {}; }
    void ReportError(std::string_view) override {}
    unsigned sink = 0;
};

double NsPerFrame(const std::string& pattern, const std::string& fontFile) {
    IdlePlatform platform;
    kivo::Program program(platform);
    program.glyphFont = std::make_unique<kivo::GlyphFont>();
    std::ifstream in(fontFile, std::ios::binary);
    in.read(reinterpret_cast<char*>(program.glyphFont->data()), kivo::kGlyphFontBytes);
    kivo::bench::PrepareAsProposed(program, pattern);
    kivo::StartAnimation(program);
    // get the balls into the air before measuring
    for (int i = 0; i < 2000; ++i) kivo::RunFrame(program);
    // the best of a few rounds, as steady as the machine allows
    double best = 1e30;
    for (int round = 0; round < 7; ++round) {
        constexpr int kFrames = 20000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) kivo::RunFrame(program);
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        if (took.count() / kFrames < best) best = took.count() / kFrames;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string font = argc > 1 ? argv[1] : "font.dat";
    for (const char* pattern : {"3", "531", "9"}) std::printf("frame %s %.1f\n", pattern, NsPerFrame(pattern, font));
    std::printf("done\n");
    return 0;
}
