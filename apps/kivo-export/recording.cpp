#include "apps/kivo-export/recording.hpp"

#include "frontend/menu.hpp"
#include "pattern/analysis.hpp"
#include "sim/frame_loop.hpp"

namespace kivo {

namespace {

// Counts the frames, types each frame's scripted keys before it, and ends the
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

std::string PrepareRecording(Program& program, RecorderPlatform& recorder, const RecordingSetup& setup) {
    program.pattern = UpperPattern(setup.pattern);
    // an absent answer is an empty line: the dialog keeps its proposal
    recorder.SetAnswers({{std::string(kBallCountQuestion), setup.balls.value_or("")},
                         {std::string(kLeftHandQuestion), setup.left.value_or("")}});
    // the start key, and the scan code after a key without a character, wait
    // in the keyboard buffer: the key wait takes the first, the first frame's
    // key poll the rest
    const std::vector<std::uint8_t> startKey = setup.startKey.empty() ? std::vector<std::uint8_t>{13} : setup.startKey;
    for (std::uint8_t code : startKey) recorder.TypeAhead(code);

    bool accepted = false;
    try {
        accepted = PreparePattern(program);
    } catch (const ProgramExit&) {
        // a refused answer asks again, and the recorder has no other answer
        accepted = false;
    }
    if (accepted && !recorder.AnswersRanOut()) return {};
    return recorder.FirstLineSinceAnswer();
}

RecordingResult RecordAnimation(Program& program, RecorderPlatform& recorder, const RecordingLimit& limit,
                                const std::function<bool()>& afterFrame) {
    RecordingObserver observer(recorder, limit, afterFrame);
    RunAnimation(program, &observer);
    return RecordingResult{observer.frames};
}

}  // namespace kivo
