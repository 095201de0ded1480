// Presented pictures of a few recorded animations, each as the frame loop
// handed it over (its damage too), for the tests that hold a display's way
// through the damage against its whole-frame comparison.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/export_rig.hpp"

namespace kivo::test {

inline std::vector<FrameBuffer> RecordedPictures(const std::string& pattern, const std::vector<ScriptedKey>& keys,
                                                 std::uint64_t frames, Notation notation = Notation::Own,
                                                 FigureChoice figure = {}) {
    std::ifstream in(std::string(KIVO_BINARY_DIR) + "/font.dat", std::ios::binary);
    const std::vector<std::uint8_t> font{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(font.size(), kGlyphFontBytes);
    RecordingSetup setup;
    setup.pattern = pattern;
    setup.notation = notation;
    setup.figure = figure;
    const Reference recorded = Record(setup, keys, RecordingLimit{frames, 0}, font);
    std::vector<FrameBuffer> pictures;
    pictures.reserve(recorded.shown.size());
    for (const auto& shown : recorded.shown) pictures.push_back(shown.picture);
    return pictures;
}

struct RecordedRun {
    std::string name;
    std::vector<FrameBuffer> pictures;
};

// 531; 97531 faster and slower, in dots, wider, reversed, its centre line
// and two balls hidden and shown again; (4,2x)* and [43]14 in the jugglers'
// notation.
inline std::vector<RecordedRun> RecordedRuns(std::uint64_t frames = 600) {
    const std::vector<ScriptedKey> keys = {{80, '+'}, {81, '+'}, {160, 'P'}, {220, 'W'}, {280, 'R'},
                                           {300, 'L'}, {320, '3'}, {330, '5'}, {340, '-'}, {341, '-'},
                                           {380, '3'}, {390, 'L'}, {400, 'W'}, {420, 'Q'}, {460, 'R'},
                                           {470, 'P'}, {500, '5'}};
    std::vector<RecordedRun> runs;
    runs.push_back({"531", RecordedPictures("531", {}, frames)});
    runs.push_back({"97531 with keys", RecordedPictures("97531", keys, frames)});
    runs.push_back({"(4,2x)*", RecordedPictures("(4,2x)*", {}, frames, Notation::Standard)});
    runs.push_back({"[43]14", RecordedPictures("[43]14", {}, frames, Notation::Standard)});
    return runs;
}

}  // namespace kivo::test
