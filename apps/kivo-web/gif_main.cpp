// The page's GIF maker (kivo-gif.js, run in a worker when the page is asked
// for a GIF): the program's own dialogs and frame loop on the recorder host,
// off-screen, as kivo-export runs them, its pictures written by the page's
// GIF writer. The page's animation goes on meanwhile.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "apps/kivo-export/recording.hpp"
#include "hosts/recorder/recorder.hpp"
#include "hosts/web/page_gif.hpp"
#include "hosts/web/start_link.hpp"
#include "sim/frame_loop.hpp"

// clang-format off
EM_JS(void, kivo_gif_progress, (double fraction), { kivoGifProgress(fraction); });
// clang-format on

namespace {

std::string output;  // the GIF, or the program's reason for refusing the pattern

// Types each frame's keys before it and ends the recording at its length.
class Recording : public kivo::FrameObserver {
public:
    Recording(kivo::RecorderPlatform& recorder, std::int64_t ticks) : recorder_(recorder), ticks_(ticks) {}
    void BeforeFrame() override { recorder_.BeginFrame(); }
    bool AfterFrame() override {
        if (recorder_.Frame() % 35 == 0)
            kivo_gif_progress(static_cast<double>(recorder_.Clock()) / static_cast<double>(ticks_));
        return recorder_.Clock() < ticks_;
    }

private:
    kivo::RecorderPlatform& recorder_;
    std::int64_t ticks_;
};

}  // namespace

extern "C" {

// Records `seconds` of the animation that `query` (a link's query) starts,
// with the key codes keys[2i + 1] typed at frames keys[2i], from the first
// frame on. 0 and the GIF in kivo_gif_output(), or 1 and the reason.
EMSCRIPTEN_KEEPALIVE int kivo_gif_record(const char* query, const std::uint8_t* font, const int* keys, int keyCount,
                                         double seconds, int scale, int fourByThree) {
    using namespace kivo;
    output.clear();
    const StartLink link = ParseStartLink("", query);
    RecorderPlatform recorder;
    Program program(recorder);
    // the dialogs answered as the link says and Enter at the key wait, by
    // kivo-export's own driver, so that the page records what it records
    const RecordingSetup setup{link.pattern, link.balls, link.left, {keycode::Enter},
                               link.notation};
    if (!PrepareRecording(program, recorder, setup).empty()) {
        output = "The program did not take the pattern or its answers.";
        return 1;
    }
    program.glyphFont = std::make_unique<GlyphFont>();
    std::copy(font, font + kGlyphFontBytes, program.glyphFont->begin());
    std::vector<ScriptedKey> script;
    for (int i = 0; i + 1 < 2 * keyCount; i += 2)
        if (keys[i] > 0 && keys[i + 1] >= 0 && keys[i + 1] < 256)
            script.push_back({static_cast<std::uint32_t>(keys[i]), static_cast<std::uint8_t>(keys[i + 1])});
    recorder.SetKeyScript(std::move(script));

    PageGif gif(scale, fourByThree != 0);
    bool anyPresented = false;
    recorder.onPresent = [&](const PresentedFrame& shown) {
        anyPresented = true;
        gif.Add(*shown.picture, shown.time);
    };
    // as long as kivo-export's --seconds
    Recording recording(recorder, std::max<std::int64_t>(1, std::llround(seconds * kTicksPerSecond)));
    RunAnimation(program, &recording);
    // the last picture stays for its refresh and the pauses after it
    output = gif.Finish(anyPresented ? recorder.Clock() + kTicksPerRefresh : 0);
    if (output.empty()) {
        output = "no picture was shown, so there is nothing to put in the GIF";
        return 1;
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* kivo_gif_output() { return output.data(); }
EMSCRIPTEN_KEEPALIVE int kivo_gif_output_size() { return static_cast<int>(output.size()); }

}  // extern "C"
