#include "diagram/animation_log.hpp"

#include <cstdint>

#include "diagram/ladder_diagram.hpp"
#include "sim/frame_loop.hpp"

namespace kivo {

namespace {

// Stops the loop once the log holds the beats asked for; a loop that makes
// no beats (none should) stops after as many frames as the slowest beats take.
class LogObserver : public FrameObserver {
public:
    LogObserver(const ThrowLog& log, std::size_t beats, const std::function<void()>& beforeFrame)
        : log_(log), beats_(beats), beforeFrame_(beforeFrame) {}
    void BeforeFrame() override {
        if (beforeFrame_) beforeFrame_();
    }
    bool AfterFrame() override {
        constexpr std::int64_t kMostFramesABeat = 400;
        return log_.beats.size() < beats_ && log_.frame < static_cast<std::int64_t>(beats_) * kMostFramesABeat;
    }

private:
    const ThrowLog& log_;
    std::size_t beats_;
    const std::function<void()>& beforeFrame_;
};

}  // namespace

ThrowLog LogAnimation(Program& program, const std::function<void()>& beforeFrame) {
    ThrowLog log;
    LogObserver observer(log, static_cast<std::size_t>(DiagramBeatsToLog(static_cast<int>(program.pattern.size()))),
                         beforeFrame);
    program.throwLog = &log;
    try {
        RunAnimation(program, &observer);
    } catch (...) {
        program.throwLog = nullptr;
        throw;
    }
    program.throwLog = nullptr;
    return log;
}

}  // namespace kivo
