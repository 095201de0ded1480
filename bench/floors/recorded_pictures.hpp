// The pictures the frame loop presents for 531 (with the hands or the
// juggler when asked for), with the pattern strip's
// text of each, recorded once before a floor program starts its loop: the
// floors show exactly what KIVO shows, and make none of it themselves.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "recording/recording_session.hpp"
#include "sim/program.hpp"

namespace kivo::floors {

struct RecordedPicture {
    FrameBuffer picture;
    std::string ticker;  // CP437
    TickerMarks marks;
    bool reverse = false;
};

// The recorder, keeping what the strip showed when each picture came.
class TickerRecorder : public RecorderPlatform {
public:
    void ShowTicker(std::string_view text, const TickerMarks& marks, bool reverse) override {
        ticker.assign(text);
        this->marks = marks;
        this->reverse = reverse;
    }
    std::string ticker;
    TickerMarks marks;
    bool reverse = false;
};

inline std::vector<RecordedPicture> RecordPictures(const std::string& pattern, std::uint64_t frames,
                                                   const std::string& fontPath, FigureChoice figure = {}) {
    std::vector<RecordedPicture> pictures;
    auto ticker = std::make_unique<TickerRecorder>();
    const TickerRecorder& recorder = *ticker;
    RecordingSession session(std::move(ticker));
    auto font = std::make_unique<GlyphFont>();
    std::ifstream in(fontPath, std::ios::binary);
    in.read(reinterpret_cast<char*>(font->data()), kGlyphFontBytes);
    session.SetFont(std::move(font));
    RecordingSetup setup;
    setup.pattern = pattern;
    setup.figure = figure;
    if (!session.Prepare(setup).empty()) return pictures;
    session.onPresent = [&](const PresentedFrame& shown) {
        pictures.push_back(RecordedPicture{*shown.picture, recorder.ticker, recorder.marks, recorder.reverse});
    };
    RecordingLimit limit;
    limit.frames = frames;
    session.Record(limit);
    return pictures;
}

}  // namespace kivo::floors
