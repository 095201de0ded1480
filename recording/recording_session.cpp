#include "recording/recording_session.hpp"

#include <algorithm>
#include <cmath>

#include "frontend/menu.hpp"
#include "hosts/common/scripted_answers.hpp"
#include "pattern/analysis.hpp"
#include "sim/frame_loop.hpp"

namespace kivo {

namespace {

// Types each frame's scripted keys before it, counts the frames, and ends the
// animation at the limit or when the caller says so.
class RecordingObserver : public FrameObserver {
public:
    RecordingObserver(RecorderPlatform& recorder, const RecordingLimit& limit, const std::function<bool()>& afterFrame)
        : recorder_(recorder), limit_(limit), afterFrame_(afterFrame) {}

    void BeforeFrame() override { recorder_.BeginFrame(); }

    bool AfterFrame() override {
        ++frames;
        if (afterFrame_ && !afterFrame_()) return false;
        if (limit_.frames != 0 && frames >= limit_.frames) return false;
        if (limit_.ticks != 0 && recorder_.Clock() >= limit_.ticks) return false;
        return true;
    }

    std::uint32_t frames = 0;

private:
    RecorderPlatform& recorder_;
    const RecordingLimit& limit_;
    const std::function<bool()>& afterFrame_;
};

}  // namespace

RecordingLimit RecordingLimit::Seconds(double seconds) {
    RecordingLimit limit;
    limit.ticks = std::max<std::int64_t>(1, std::llround(seconds * static_cast<double>(kTicksPerSecond)));
    return limit;
}

RecordingSession::RecordingSession(std::unique_ptr<RecorderPlatform> recorder)
    : recorder_(std::move(recorder)), program_(*recorder_) {
    recorder_->onPresent = [this](const PresentedFrame& shown) {
        anyPresented_ = true;
        if (onPresent) onPresent(shown);
    };
}

std::string RecordingSession::Prepare(const RecordingSetup& setup) {
    RecorderPlatform& recorder = *recorder_;
    program_.notation = setup.notation;
    program_.hands.choice = setup.figure;
    // an absent answer is an empty line: the dialog keeps its proposal; a
    // refused one ends the script, and the recorder's input has ended
    ScriptedLines lines;
    lines.balls = setup.balls.value_or("");
    lines.left = setup.left.value_or("");
    ScriptedAnswers scripted(recorder, lines);
    // what the program says about an answer starts on the line after it
    std::size_t answerEnd = recorder.console.size();
    scripted.onAnswer = [&](Question, const Cp437Text&) { answerEnd = recorder.console.size(); };
    // the start key, and the scan code after a key without a character, wait
    // in the keyboard buffer: the key wait takes the first, the first frame's
    // key poll the rest
    const std::vector<std::uint8_t> startKey =
        setup.startKey.empty() ? std::vector<std::uint8_t>{keycode::Enter} : setup.startKey;
    for (std::uint8_t code : startKey) recorder.TypeAhead(code);

    // the dialogs ask through the script; the animation runs on the recorder itself
    Program asking(scripted);
    asking.sim = program_.sim;
    asking.pattern = UpperPattern(setup.pattern);
    asking.notation = setup.notation;
    bool accepted = false;
    try {
        accepted = PreparePattern(asking);
    } catch (const ProgramExit&) {
        // a refused answer asks again, and the recorder has no other answer
        accepted = false;
    }
    program_.sim = asking.sim;
    program_.pattern = asking.pattern;
    program_.notationPlay = asking.notationPlay;
    if (accepted) return {};
    const std::string since = recorder.console.substr(std::min(answerEnd, recorder.console.size()));
    return since.substr(0, since.find('\n'));
}

RecordingResult RecordingSession::Record(const RecordingLimit& limit, const std::function<bool()>& afterFrame) {
    RecordingObserver observer(*recorder_, limit, afterFrame);
    RunAnimation(program_, &observer);
    return RecordingResult{observer.frames};
}

}  // namespace kivo
