// The page's GIF maker (kivo-gif.js, run in a worker when the page is asked
// for a GIF): the program's own dialogs and frame loop on the recorder host,
// off-screen, as kivo-export runs them, its pictures written by the page's
// GIF writer. The page's animation goes on meanwhile.
#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "hosts/web/page_gif.hpp"
#include "hosts/web/start_link.hpp"
#include "recording/recording_session.hpp"

// clang-format off
EM_JS(void, kivo_gif_progress, (double fraction), { kivoGifProgress(fraction); });
// clang-format on

namespace {

std::string output;  // the GIF, or the program's reason for refusing the pattern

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
    if (!link.refusal.empty()) {
        output = link.refusal;
        return 1;
    }
    // the dialogs answered as the link says and Enter at the key wait, in the
    // session kivo-export records in, so that the page records what it records
    RecordingSession session;
    const RecordingSetup setup{link.pattern, link.balls, link.left, {keycode::Enter}, link.notation,
                               FigureChoice{link.hands, link.juggler}};
    if (!session.Prepare(setup).empty()) {
        output = "The program did not take the pattern or its answers.";
        return 1;
    }
    auto glyphs = std::make_unique<GlyphFont>();
    std::copy(font, font + kGlyphFontBytes, glyphs->begin());
    session.SetFont(std::move(glyphs));
    std::vector<ScriptedKey> script;
    for (int i = 0; i + 1 < 2 * keyCount; i += 2)
        if (keys[i] > 0 && keys[i + 1] >= 0 && keys[i + 1] < 256)
            script.push_back({static_cast<std::uint32_t>(keys[i]), static_cast<std::uint8_t>(keys[i + 1])});
    session.SetKeys(std::move(script));

    PageGif gif(scale, fourByThree != 0, kTicksPerSecond);
    session.onPresent = [&](const PresentedFrame& shown) { gif.Add(*shown.picture, shown.time); };
    // as long as kivo-export's --seconds
    const RecordingLimit limit = RecordingLimit::Seconds(seconds);
    const RecorderPlatform& recorder = session.Recorder();
    session.Record(limit, [&]() {
        if (recorder.Frame() % 35 == 0)
            kivo_gif_progress(static_cast<double>(recorder.Clock()) / static_cast<double>(limit.ticks));
        return true;
    });
    output = gif.Finish(session.EndTime());
    if (output.empty()) {
        output = "no picture was shown, so there is nothing to put in the GIF";
        return 1;
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* kivo_gif_output() { return output.data(); }
EMSCRIPTEN_KEEPALIVE int kivo_gif_output_size() { return static_cast<int>(output.size()); }

}  // extern "C"
