// A recording session: the program's own dialogs (PreparePattern), answered
// from a script, and its own animation (RunAnimation), run off-screen on the
// recorder host, whose virtual clock makes every run the same. kivo-export
// and the page's GIF maker both record through one, so that what the page
// records is what kivo-export records; neither restates a rule of the
// program, they only watch the pictures and tones it presents.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
    FigureChoice figure = {};           // the hands and the juggler, when asked for
};

// With neither limit set only SPACE or ESC ends the recording.
struct RecordingLimit {
    std::uint64_t frames = 0;  // stop after this many frames (0: no frame limit)
    std::int64_t ticks = 0;    // stop once the clock has reached this (0: no time limit)

    // A time limit of `seconds` on the recorder's clock, to the nearest tick
    // and at least one.
    static RecordingLimit Seconds(double seconds);
};

struct RecordingResult {
    std::uint32_t frames = 0;  // frames run
};

class RecordingSession {
public:
    // A session on a recorder of its own, or on `recorder` (one that keeps
    // more of what it is shown).
    explicit RecordingSession(std::unique_ptr<RecorderPlatform> recorder = std::make_unique<RecorderPlatform>());
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    // The recorder, for its clock, frame count, tones and file reader. Its
    // onPresent is the session's: set the session's onPresent instead.
    RecorderPlatform& Recorder() { return *recorder_; }
    // The program record the animation runs on.
    Program& ProgramRecord() { return program_; }

    // Runs the program's analysis and dialogs for the pattern, answered with
    // `setup`. Returns the message with which the program refuses the pattern
    // or an answer, or an empty string when all is accepted.
    std::string Prepare(const RecordingSetup& setup);
    // The font the animation draws its strip and labels with.
    void SetFont(std::unique_ptr<GlyphFont> font) { program_.glyphFont = std::move(font); }
    // Keys typed at the start of the frames they name (see ScriptedKey).
    void SetKeys(std::vector<ScriptedKey> keys) { recorder_->SetKeyScript(std::move(keys)); }

    // Called with every picture the animation presents, as shown.
    std::function<void(const PresentedFrame&)> onPresent;

    // The animation until the limit, SPACE or ESC. afterFrame (optional) sees
    // the state at the end of each frame; returning false ends the recording
    // after that frame.
    RecordingResult Record(const RecordingLimit& limit, const std::function<bool()>& afterFrame = {});

    // True once the animation has presented a picture.
    bool AnyPresented() const { return anyPresented_; }
    // When what the recording shows ends: its last picture stays for its
    // refresh and the pauses after it. 0 when no picture was presented.
    std::int64_t EndTime() const { return anyPresented_ ? recorder_->Clock() + kTicksPerRefresh : 0; }

private:
    std::unique_ptr<RecorderPlatform> recorder_;
    Program program_;
    bool anyPresented_ = false;
};

}  // namespace kivo
