// The terminal display's cost: the bytes written per presented frame and the
// renderer's CPU time for a frame, on real pictures of the frame loop (531 and
// a 9-ball pattern) at 80 x 24 and 200 x 60.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "sim/program.hpp"
#include "recording/recording_session.hpp"
#include "hosts/terminal/terminal_cells.hpp"

namespace {

using kivo::CellColours;
using kivo::FrameBuffer;

constexpr std::uint64_t kRecordedFrames = 70 * 20;  // twenty seconds of animation

// Fills all the glyph bytes either way. A missing or short file makes the read fail, and the loop
// then overwrites whatever was read. In that pattern each run of 256 bytes holds one value that is
// never 0: run 0 gets 1, run 254 gets 255, and run 255 wraps round to 1.
void LoadFont(kivo::Program& program) {
    program.glyphFont = std::make_unique<kivo::GlyphFont>();
    std::ifstream in(std::string(KIVO_SOURCE_DIR) + "/data/font.dat", std::ios::binary);
    if (in.read(reinterpret_cast<char*>(program.glyphFont->data()), kivo::kGlyphFontBytes)) return;
    // no font yet: solid glyph cells of their own colour, the worst case for the ticker
    for (std::size_t i = 0; i < kivo::kGlyphFontBytes; ++i)
        (*program.glyphFont)[i] = static_cast<std::uint8_t>((i / 256) % 255 + 1);
}

// The pictures that the frame loop presents for a pattern, after its balls
// have got into the air.
const std::vector<FrameBuffer>& Pictures(const std::string& pattern) {
    // Kept for the life of the process, so each pattern is recorded once however often benchmarks
    // ask for it. The returned references stay good because a std::map does not move its values
    // when others are added.
    static std::map<std::string, std::vector<FrameBuffer>> cache;
    auto found = cache.find(pattern);
    if (found != cache.end()) return found->second;
    // The entry exists before the recording starts, so a pattern that Prepare refuses stays cached
    // as an empty list and is not tried again. Present turns that empty list into an error.
    std::vector<FrameBuffer>& pictures = cache[pattern];
    kivo::RecordingSession session;
    LoadFont(session.ProgramRecord());
    kivo::RecordingSetup setup;
    setup.pattern = pattern;
    if (!session.Prepare(setup).empty()) return pictures;
    // Copies each picture into the cache, since the list must outlive the session. Frames up to
    // 140 are dropped as the warm-up; with a limit of 1400 frames, the kept pictures come from the
    // frames after that.
    session.onPresent = [&](const kivo::PresentedFrame& shown) {
        if (shown.frame > 2 * 70) pictures.push_back(*shown.picture);
    };
    kivo::RecordingLimit limit;
    limit.frames = kRecordedFrames;
    session.Record(limit);
    return pictures;
}

void Present(benchmark::State& state, const std::string& pattern, int columns, int rows, CellColours colours,
             kivo::CellShapes shapes = kivo::CellShapes::HalfBlocks) {
    const std::vector<FrameBuffer>& pictures = Pictures(pattern);
    // Must come before the first render below, which reads pictures[0].
    if (pictures.empty()) {
        state.SkipWithError("the pattern presented no picture");
        return;
    }
    kivo::CellRenderer renderer(colours, kivo::VgaPalette, shapes);
    // The new renderer's first output is counted apart as the full redraw. It is made outside the
    // timed loop, so it enters neither the average nor the maximum.
    const std::size_t fullBytes = renderer.Render(pictures[0], columns, rows).size();
    std::size_t next = 1;
    std::size_t bytes = 0;
    std::size_t most = 0;
    std::size_t presents = 0;
    for (auto _ : state) {
        // The same renderer takes the pictures in the order they were presented, starting from the
        // second, as a terminal would receive them.
        const std::string out = renderer.Render(pictures[next], columns, rows);
        benchmark::DoNotOptimize(out.data());
        bytes += out.size();
        most = std::max(most, out.size());
        ++presents;
        // After the last picture comes the first again, and that jump is timed and counted like
        // any other step.
        if (++next == pictures.size()) next = 0;
    }
    // The divisor is at least 1, so a run without iterations gives 0 and not a division by zero.
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(std::max<std::size_t>(presents, 1));
    state.counters["max_bytes"] = static_cast<double>(most);
    state.counters["full_redraw_bytes"] = static_cast<double>(fullBytes);
    state.counters["frames"] = static_cast<double>(pictures.size());
    state.SetLabel(pattern + " at " + std::to_string(columns) + "x" + std::to_string(rows) +
                   (colours == CellColours::TrueColour ? ", 24-bit" : ", 256 colours") +
                   (shapes == kivo::CellShapes::Quadrants  ? ", quadrants"
                    : shapes == kivo::CellShapes::Sextants ? ", sextants"
                                                           : ", half blocks"));
}

// Captures with the same pattern share one recording through the cache in Pictures, so only the
// first of them to run pays for it, before its timed loop. Those that name no shapes use half
// blocks.
BENCHMARK_CAPTURE(Present, p531_80x24_truecolour, std::string("531"), 80, 24, CellColours::TrueColour);
BENCHMARK_CAPTURE(Present, p531_200x60_truecolour, std::string("531"), 200, 60, CellColours::TrueColour);
BENCHMARK_CAPTURE(Present, p9_80x24_truecolour, std::string("9"), 80, 24, CellColours::TrueColour);
BENCHMARK_CAPTURE(Present, p9_200x60_truecolour, std::string("9"), 200, 60, CellColours::TrueColour);
BENCHMARK_CAPTURE(Present, p531_80x24_256, std::string("531"), 80, 24, CellColours::Xterm256);
BENCHMARK_CAPTURE(Present, p9_200x60_256, std::string("9"), 200, 60, CellColours::Xterm256);
BENCHMARK_CAPTURE(Present, p531_80x24_quadrants, std::string("531"), 80, 24, CellColours::TrueColour,
                  kivo::CellShapes::Quadrants);
BENCHMARK_CAPTURE(Present, p9_200x60_quadrants, std::string("9"), 200, 60, CellColours::TrueColour,
                  kivo::CellShapes::Quadrants);
BENCHMARK_CAPTURE(Present, p9_200x60_sextants, std::string("9"), 200, 60, CellColours::TrueColour,
                  kivo::CellShapes::Sextants);

}  // namespace
