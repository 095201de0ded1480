// The export tool's driver: the real dialogs and the real frame loop of the
// program, run on the recorder host.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/recorder/recorder.hpp"
#include "sim/program.hpp"

namespace kivo {

// What the dialogs are answered with, and the start key.
struct RecordingSetup {
    std::string pattern;                // as typed; uppercased like the prompt's line
    std::optional<std::string> balls;   // answer to "Number of balls"; empty keeps the proposal
    std::optional<std::string> left;    // answer to "Balls in left hand"; empty keeps the split
    // The key that ends "Press any key to display the pattern...": one code, or
    // 0 and a scan code for a key without a character (the scan code is then
    // read by the first frame's key poll).
    std::vector<std::uint8_t> startKey = {keycode::Enter};
    Notation notation = Notation::Own;  // the language the pattern is read in
};

// Runs the program's own analysis and dialogs (PreparePattern) for the
// pattern, answered with `setup`. Returns the message with which the program
// refuses the pattern or an answer, or an empty string when all is accepted.
std::string PrepareRecording(Program& program, RecorderPlatform& recorder, const RecordingSetup& setup);

// With neither limit set only SPACE or ESC ends the recording.
struct RecordingLimit {
    std::uint64_t frames = 0;  // stop after this many frames (0: no frame limit)
    std::int64_t ticks = 0;    // stop once the clock has reached this (0: no time limit)
};

struct RecordingResult {
    std::uint32_t frames = 0;  // frames run
};

// The program's own animation (RunAnimation) on the recorder, until the
// limit, SPACE or ESC. afterFrame (optional) sees the state at the end of
// each frame; returning false ends the recording after that frame.
RecordingResult RecordAnimation(Program& program, RecorderPlatform& recorder, const RecordingLimit& limit,
                                const std::function<bool()>& afterFrame = {});

}  // namespace kivo
