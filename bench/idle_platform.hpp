// A host that does nothing, for timing the core's own work, and the font the
// program draws with.
#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "sim/program.hpp"

namespace kivo::bench {

// Stands in wherever a Program needs a platform but only the core is timed: input calls answer at
// once with no line and no key, and the waits return immediately, so no call can block a
// measurement.
class IdlePlatform : public Platform {
public:
    void ClearScreen() override {}
    void WriteText(std::string_view) override {}
    void WriteLineEnd() override {}
    std::optional<Cp437Text> ReadLine() override { return std::nullopt; }
    std::optional<std::uint8_t> GetKey() override { return std::nullopt; }
    bool KeyWaiting() override { return false; }
    void StartTone(std::uint16_t) override {}
    void StopTone() override {}
    void PauseMs(std::uint16_t) override {}
    void EnterGraphicsMode() override {}
    void LeaveGraphicsMode() override {}
    void WaitRetrace() override {}
    // Hands the first pixel to the benchmark library, so that the compiler must treat the value as
    // used.
    void Present(const FrameBuffer& frame) override { benchmark::DoNotOptimize(frame.pixels[0]); }
    bool CanObtainBlock(std::size_t) override { return true; }
    // Returns a default result and leaves the buffer untouched, which is why LoadFont opens the
    // font itself.
    FontReadResult ReadFile(const char*, std::uint8_t*, std::size_t) override { return {}; }
    void ReportError(std::string_view) override {}
};

inline void LoadFont(Program& program) {
    program.glyphFont = std::make_unique<GlyphFont>();
    std::ifstream in(std::string(KIVO_SOURCE_DIR) + "/data/font.dat", std::ios::binary);
    in.read(reinterpret_cast<char*>(program.glyphFont->data()), kGlyphFontBytes);
}

}  // namespace kivo::bench
